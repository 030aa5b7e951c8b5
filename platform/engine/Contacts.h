// Plain data that the physics layer hands to components: character
// controller hits and rigid-body contacts. The engine only carries them.
#pragma once

#include "platform/engine/Math.h"

#include <vector>

namespace engine {

class GameObject;

struct ContactPoint {
    vec3 point{0.0f};
    vec3 normal{0.0f};  // world space, unit length, pointing away from the other object
};

// One collider touched by a character controller during Move().
struct ControllerHit {
    GameObject* other = nullptr;  // the touched collider's object (valid during the call only)
    vec3 point{0.0f};             // world point of the touch
    vec3 normal{0.0f};            // world space, unit length, away from the touched surface
    vec3 moveDirection{0.0f};     // unit direction of the move that touched it
    float moveLength = 0.0f;
};

// A rigid body's contact with another collider.
struct Collision {
    GameObject* other = nullptr;
    std::vector<ContactPoint> contacts;  // first entry is the deepest point
    vec3 relativeVelocity{0.0f};
};

}  // namespace engine
