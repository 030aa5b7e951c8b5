#include "app/MenuRunRecorder.h"

#include "core/Globals.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "scenes/MapNames.h"

#include <algorithm>
#include <utility>

namespace app {

std::optional<PlayMode> soloModeOfFlags() {
    if (!Globals::isOffline || Globals::isRace || Globals::isMP_SpectatorHost || Globals::isMP_SpectatorView)
        return std::nullopt;
    if (Globals::isSurfMode) return PlayMode::Surf;
    return Globals::isSpeedrun ? PlayMode::Speedrun : PlayMode::Classic;
}

MenuRunRecorder::MenuRunRecorder(engine::Engine& engine) : engine_(engine) {
    listener_ = engine_.scenes().addLoadedListener([this](const engine::ActiveScene& s) { onSceneBuilt(s); });
}

MenuRunRecorder::~MenuRunRecorder() {
    engine_.scenes().removeLoadedListener(listener_);
    run_.reset();
}

void MenuRunRecorder::recordNextBuild(run::replay::RecordedRunOptions options) {
    run_.reset();
    awaitedBuild_ = options.map;
    options.from = run::replay::RecordFrom::BuildingFrame;
    run_.emplace(engine_, std::move(options));
}

void MenuRunRecorder::onSceneBuilt(const engine::ActiveScene& scene) {
    const std::optional<std::string> awaited = std::exchange(awaitedBuild_, std::nullopt);
    if (awaited && *awaited == scene.name) return;  // recorded since the frame that built it
    run_.reset();  // the run before ends with its scene
    const auto& maps = scenes::mapNames();
    if (std::find(maps.begin(), maps.end(), scene.name) == maps.end()) return;
    const std::optional<PlayMode> mode = soloModeOfFlags();
    if (!mode) return;
    // A run carried over a reload resumes at its checkpoint: a replay can
    // only start at the map's start, so that run stays unrecorded.
    if (Globals::inGame) {
        engine::log::info("replay: the run carried into \"" + scene.name + "\" is not recorded");
        return;
    }
    run::replay::RecordedRunOptions options;
    options.map = scene.name;
    options.mode = playModeName(*mode);
    options.from = run::replay::RecordFrom::BuiltScene;
    run_.emplace(engine_, std::move(options));
}

}  // namespace app
