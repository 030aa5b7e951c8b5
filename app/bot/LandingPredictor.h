// Where the current jump comes down. The predictor flies the body forward
// with the movement rules' jump arc (forward at `speed`, vertical velocity
// under `gravity`, speed growing while a turn is held) and casts rays down
// to find the floor it meets, so the bot can choose between gaining speed
// and coasting before it is too late to matter.
#pragma once

#include "platform/engine/Math.h"

#include <cstdint>
#include <vector>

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

    // The world may have changed since the last prediction (a new frame):
    // floors found before are looked for again.
    void forgetFloors();

private:
    bool floorBelow(const vec3& from, float reach, vec3& point, bool& deadly) const;

    // The predictions of one decision fly the same arc until their turns
    // end, so a third of their rays are cast again from the very same
    // point: those answers are kept (exact inputs, exact answers) until
    // forgetFloors().
    struct FloorProbe {
        std::uint32_t key[4] = {0, 0, 0, 0};  // the bits of from and reach
        std::uint32_t stamp = 0;              // filled for this decision when equal to stamp_
        bool found = false;                   // what floorBelow returned
        bool assigned = false;                // whether it set point and deadly (a floor or wall was hit)
        bool deadly = false;
        vec3 point{0.0f};
    };
    FloorProbe castForFloor(const vec3& from, float reach) const;

    physics::PhysicsWorld& world_;
    mutable std::vector<FloorProbe> probes_;
    mutable std::uint32_t stamp_ = 1;
    mutable std::size_t filled_ = 0;
    mutable std::uint32_t filledStamp_ = 0;
};

}  // namespace bot
