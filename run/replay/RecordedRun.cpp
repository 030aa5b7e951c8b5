/*
 * Ties the recorder, splits display and ghost to the life of one object. The constructor loads the
 * best replay, spawns the displays and subscribes to finishes; each finish goes through onFinish,
 * which stores it and refreshes what the next run races. The destructor unsubscribes, writes an
 * unfinished run and removes both displays.
 */
#include "run/replay/RecordedRun.h"

#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/prefs/PreferenceStore.h"
#include "run/replay/BestReplays.h"
#include "run/replay/ReplayCodec.h"

#include <optional>

namespace run::replay {

namespace {

void writeRecord(const std::string& path, const Replay& replay) {
    std::string error;
    if (!path.empty() && !writeReplayFile(path, replay, error)) engine::log::warn("replay: --record: " + error);
}

}  // namespace

RecordedRun::RecordedRun(engine::Engine& engine, RecordedRunOptions options)
    : engine_(engine),
      options_(std::move(options)),
      recorder_(engine, options_.map, options_.mode, options_.from) {
    const BestReplays kept;
    const std::optional<Replay> best = kept.load(options_.map, options_.mode);
    hud_ = &SplitsHud::spawn(engine_, best ? std::optional(best->result) : std::nullopt,
                             kept.segmentsPathOf(options_.map, options_.mode));
    std::optional<Replay> raced = best;
    if (!options_.ghostPath.empty()) {
        auto read = readReplayFile(options_.ghostPath);
        // A ghost file that fails to read leaves raced at the best run, so that one is shown
        // instead.
        if (auto* r = std::get_if<Replay>(&read)) raced = std::move(*r);
        else engine::log::warn("replay: --ghost: " + std::get<ReplayError>(read).message);
    }
    if (raced && prefs::store().getInt(kShowGhost, 1) == 1) ghost_ = &GhostRunner::spawn(engine_, raced->result.track);
    recorder_.onFinish([this](const Replay& replay) { onFinish(replay); });
}

RecordedRun::~RecordedRun() {
    // The callback holds this, so it is detached before the teardown begins.
    recorder_.onFinish(nullptr);
    writeUnfinished();
    if (SplitsHud* hud = hud_.get()) engine_.destroy(hud->gameObject());
    if (GhostRunner* ghost = ghost_.get()) engine_.destroy(ghost->gameObject());
}

void RecordedRun::onFinish(const Replay& replay) {
    const bool best = BestReplays().offer(replay);
    writeRecord(options_.recordPath, replay);
    if (!best) return;
    if (SplitsHud* hud = hud_.get()) hud->best = replay.result;  // the next run races this one
    // A ghost from a chosen file keeps its track, even when the player sets a new best.
    if (GhostRunner* ghost = ghost_.get(); ghost && options_.ghostPath.empty()) ghost->track = replay.result.track;
}

void RecordedRun::writeUnfinished() {
    // A finish has already been written to recordPath by onFinish; without this check the
    // destructor would overwrite it with whatever was played afterwards.
    if (!recorder_.finishedReplay()) writeRecord(options_.recordPath, recorder_.replay());
}

}  // namespace run::replay
