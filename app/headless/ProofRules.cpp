#include "app/headless/ProofRules.h"

#include "run/BHopController.h"

#include <cmath>
#include <cstdint>

namespace headless {

namespace {

// A track point as the file keeps it: milliseconds, centimetres and
// hundredths of a degree (what a reader of the recording gets back).
bool sameStoredPoint(const run::replay::TrackPoint& a, const run::replay::TrackPoint& b) {
    auto stored = [](float v, float scale) { return std::llround(v * scale); };
    return stored(a.time, 1000.0f) == stored(b.time, 1000.0f) &&
           stored(a.position.x, 100.0f) == stored(b.position.x, 100.0f) &&
           stored(a.position.y, 100.0f) == stored(b.position.y, 100.0f) &&
           stored(a.position.z, 100.0f) == stored(b.position.z, 100.0f) &&
           stored(a.yaw, 100.0f) == stored(b.yaw, 100.0f);
}

}  // namespace

std::optional<std::string> unreadInput(const run::replay::Replay& replay) {
    for (auto frames = replay.frames.cursor(); !frames.done();) {
        const std::size_t index = frames.index();
        for (const auto& [name, value] : frames.next().input.axes)
            if (name != kJoystickAxis)
                return "frame " + std::to_string(index) + " has an axis the game never reads (only \"" +
                       kJoystickAxis + "\" is read)";
    }
    return std::nullopt;
}

std::optional<std::string> notTheRecordedRun(const run::replay::Replay& replay, std::size_t framesPlayed,
                                             long long finishFrame,
                                             const run::replay::ReplayResult& resimulated) {
    if (finishFrame >= 0 && static_cast<std::size_t>(finishFrame) + 1 < framesPlayed)
        return std::to_string(framesPlayed - static_cast<std::size_t>(finishFrame) - 1) +
               " frames after the finish: a replay ends with the frame that finished its run";
    const run::replay::ReplayResult& claimed = replay.result;
    if (claimed.splits != resimulated.splits) return "the recorded splits are not the re-simulated run's";
    bool sameTrack = claimed.track.size() == resimulated.track.size();
    for (std::size_t i = 0; sameTrack && i < claimed.track.size(); ++i)
        sameTrack = sameStoredPoint(claimed.track[i], resimulated.track[i]);
    if (!sameTrack) return "the recorded track is not the re-simulated run's path";
    return std::nullopt;
}

}  // namespace headless
