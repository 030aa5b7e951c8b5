#include "economy/CaseSimulation.h"

#include "core/Globals.h"
#include "economy/CaseScript.h"
#include "economy/EconomyPanels.h"
#include "economy/RandomSource.h"
#include "platform/engine/Engine.h"
#include "platform/ui/WidgetFactory.h"

#include <optional>

namespace economy {

namespace {
// Far more than any stop needs (a spin at the slowest takes 8 s, and each
// push-back a few more); a reel that has not stopped by then is a fault.
constexpr double kMaxSecondsPerOpen = 600.0;
}  // namespace

SimulationResult simulateOpens(const SimulationOptions& options) {
    SimulationResult result;
    if (!core::findCaseKind(options.caseKind)) {
        result.error = "no case kind " + std::to_string(options.caseKind);
        return result;
    }
    if (options.opens < 0 || !(options.frameTime > 0.0)) {
        result.error = "opens must be at least 0 and the frame time above 0";
        return result;
    }
    installRandom(RandomSource(options.seed));
    engine::Engine e;
    // Nothing here uses physics: a fixed step longer than any run means the
    // frames run no fixed steps at all.
    e.time().setFixedDeltaTime(1e9f);
    engine::GameObject& canvas = ui::makeCanvas(e, "MenuCanvas");
    const int startPoints = Globals::points;
    const auto maxFrames = static_cast<std::int64_t>(kMaxSecondsPerOpen / options.frameTime) + 10;

    for (std::int64_t n = 0; n < options.opens; ++n) {
        CaseScript* script = buildCaseOpeningPanel(e, canvas);
        script->currentCase = options.caseKind;
        std::optional<ReelResult> dropped;
        int pushBacks = 0;
        // Runs inside the reel's last update; the panel is removed at the end of that frame.
        script->onDropped = [&dropped, &pushBacks, script](const ReelResult& r) {
            dropped = r;
            pushBacks = script->pushBacks;
        };
        e.runFrame(options.frameTime);  // starts: the strip is built
        script->caseBttn();
        std::int64_t frames = 0;
        while (!dropped) {
            if (++frames > maxFrames) {
                result.error = "a reel did not stop within " + std::to_string(kMaxSecondsPerOpen) + " s";
                return result;
            }
            e.runFrame(options.frameTime);
        }
        result.frames += frames + 1;
        result.pushBacks += pushBacks;
        ++result.classes[static_cast<std::size_t>(dropped->rarity)];
        ++result.items[dropped->name];
        if (options.progress && (n + 1) % 1000 == 0) options.progress(n + 1);
    }
    result.bpPaid = Globals::points - startPoints;
    result.ok = true;
    return result;
}

}  // namespace economy
