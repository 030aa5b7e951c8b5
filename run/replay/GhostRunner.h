// The ghost: a translucent body that runs a recorded track (the best run,
// or a downloaded record run) beside the player, at the point the recorded
// run was at the same run clock. Lives on its own object, carried across
// scene loads; hidden while the run waits for its first touch and after
// the track's end. Reads the run clock only: it changes nothing in the game.
// Near the camera (the local player, whose head it is) it fades out, fully
// gone within kGhostHideDistance, so a run that starts where the best run
// started is not seen through a ghost on the lens.
#pragma once

#include "platform/engine/Component.h"
#include "run/replay/Replay.h"

#include <vector>

namespace engine {
class Engine;
}

namespace run::replay {

// Where the track was at this run clock (linear between its points; its
// ends outside them). False for an empty track.
bool trackPointAt(const std::vector<TrackPoint>& track, float clock, TrackPoint& out);

inline constexpr float kGhostAlpha = 0.35f;         // seen from afar
inline constexpr float kGhostFadeDistance = 1.0f;   // metres: starts to fade within this
inline constexpr float kGhostHideDistance = 0.35f;  // metres: gone within this
// The ghost's alpha at this distance from the camera.
float ghostAlphaAt(float distance);

class GhostRunner : public engine::Component {
public:
    std::vector<TrackPoint> track;
    // Creates the carried ghost object with its silhouette.
    static GhostRunner& spawn(engine::Engine& e, std::vector<TrackPoint> track);

    void lateUpdate() override;
};

}  // namespace run::replay
