// The movement state of a player body as plain data: what the per-frame
// step, the physics step and the contact rules read and write. Plain so a
// replay or a bot can copy it; BHopController carries it as its own fields.
// World units, seconds, degrees.
#pragma once

#include "platform/engine/Math.h"

namespace run {

struct MovementState {
    float defSpeed = 4.0f;     // base forward speed; every speed reset goes back to it
    float speed = 6.0f;        // current forward speed (defSpeed once the run is set up)
    float gravity = 15.0f;     // downward acceleration of the jump arc
    float bonusSpeed = 7.0f;   // speed gained per second of turning
    engine::vec3 velocity{0.0f};  // x, z rebuilt every frame from heading x speed; y carries the jump
    bool isSpeedrun = false;   // copy of Globals::isSpeedrun taken at start and at run set-up

    // Surf ramps (free-body motion).
    bool issurfing = false;    // on, or just off, a surf ramp: the free body moves us
    bool flying = false;       // free body between ramps
    float surfspeed = 0.0f;    // speed gained or lost on the current ramp
    float syrfstartspeed = 0.0f;  // kept spelling; speed when the current ramp was touched
    float surfcoef = 1.0f;     // gain factor for descending a ramp (tuning slider)
    engine::vec3 lastpoint{0.0f};  // previous ramp contact point

    bool toucheReset = false;  // kept spelling; speedrun wall penalty armed (re-armed on every ground frame)

    bool isTeleport = false;   // a teleport waits for the next frame
    engine::vec3 tpPos{0.0f};
    engine::quat tpRot{1.0f, 0.0f, 0.0f, 0.0f};

    float hackTimer = 0.0f;    // speed-jump check: time since the last check
    float lastChSpeed = 0.0f;  // speed at the last check
};

}  // namespace run
