// Where the current jump comes down. The predictor flies the body forward
// with the movement rules' jump arc (forward at `speed`, vertical velocity
// under `gravity`, speed growing while a turn is held) and casts rays down
// to find the floor it meets, so the bot can choose between gaining speed
// and coasting before it is too late to matter.
#pragma once

#include "platform/engine/Math.h"

namespace physics {
class PhysicsWorld;
}

namespace bot {

using engine::vec3;

struct Flight {
    vec3 origin{0.0f};       // player object position (capsule centre)
    vec3 direction{0.0f};    // horizontal, unit
    float speed = 0.0f;
    float verticalSpeed = 0.0f;
    float gravity = 15.0f;
    float gainPerSecond = 0.0f;  // bonusSpeed while turning, 0 when coasting
    float gainSeconds = 0.0f;    // how long the turn is held from now
};

struct Landing {
    bool safe = false;      // lands on a floor that does not kill, away from its edges
    bool deadly = false;
    float clearance = 0.0f;  // floor before and after the landing point, the shorter side
    vec3 point{0.0f};
    float seconds = 0.0f;   // from now
};

class LandingPredictor {
public:
    explicit LandingPredictor(physics::PhysicsWorld& world) : world_(world) {}

    Landing predict(const Flight& flight) const;

private:
    bool floorBelow(const vec3& from, float reach, vec3& point, bool& deadly) const;
    physics::PhysicsWorld& world_;
};

}  // namespace bot
