#include "app/bot/LandingPredictor.h"

#include "platform/engine/GameObject.h"
#include "platform/physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>

namespace bot {

namespace {

constexpr float kStep = 1.0f / 30.0f;
constexpr float kMaxFlight = 2.5f;      // longer than any jump: the body is falling off the course
constexpr float kOriginHeight = 1.1f;   // player origin above the floor it stands on
constexpr float kEdgeMargin = 0.45f;    // both feet-ends of the capsule must be over floor
constexpr float kStepTolerance = 0.6f;  // floor under the margin points may differ this much

}  // namespace

bool LandingPredictor::floorBelow(const vec3& from, float reach, vec3& point, bool& deadly) const {
    physics::RaycastHit hit;
    if (!world_.raycast(from, vec3(0.0f, -1.0f, 0.0f), reach, hit)) return false;
    // The player's own capsules say nothing about the floor.
    if (!hit.collider || (hit.object && hit.object->tag() == "Player")) return false;
    point = hit.point;
    deadly = hit.object && hit.object->tag() == "Deadly";
    return hit.normal.y > 0.5f;  // a wall face is not somewhere to land
}

Landing LandingPredictor::predict(const Flight& f) const {
    Landing out;
    vec3 p = f.origin;
    float speed = f.speed;
    float vy = f.verticalSpeed;
    for (float t = 0.0f; t < kMaxFlight; t += kStep) {
        if (t < f.gainSeconds) speed += f.gainPerSecond * kStep;
        vy -= f.gravity * kStep;
        p += f.direction * (speed * kStep);
        p.y += vy * kStep;
        if (vy >= 0.0f) continue;
        vec3 floor{0.0f};
        bool deadly = false;
        // From last step's height down to the feet: did the body pass a floor?
        const float reach = kOriginHeight - vy * kStep + 0.05f;
        if (!floorBelow(p + vec3(0.0f, -vy * kStep, 0.0f), reach, floor, deadly)) continue;
        out.point = floor;
        out.seconds = t + kStep;
        out.deadly = deadly;
        if (deadly) return out;
        // Not on the lip: floor at about the same height just before and after.
        bool safe = true;
        for (float side : {-kEdgeMargin, kEdgeMargin}) {
            vec3 q{0.0f};
            bool d = false;
            const vec3 from = floor + f.direction * side + vec3(0.0f, kStepTolerance, 0.0f);
            if (!floorBelow(from, 2.0f * kStepTolerance, q, d) || d) safe = false;
        }
        out.safe = safe;
        return out;
    }
    return out;  // still falling: off the course
}

}  // namespace bot
