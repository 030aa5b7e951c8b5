// The physics world of one engine, on Bullet. Creating it installs it as the
// engine's physics stepper: every fixed step it syncs static and kinematic
// colliders from their objects, steps the simulation once, writes dynamic
// bodies back to their objects and then delivers contact and trigger
// callbacks (frame step 2 of Engine.h). Colliders, rigid bodies and character
// controllers find the world of their engine by themselves; components that
// exist before the world is created are picked up by its constructor.
//
// A scene builder (or a test) owns the world and must destroy it before the
// engine it was created for.
#pragma once

#include "platform/engine/Math.h"

#include <memory>

namespace engine {
class Engine;
class GameObject;
}  // namespace engine

namespace physics {

class Collider;
namespace detail {
class WorldImpl;
}

struct RaycastHit {
    engine::GameObject* object = nullptr;  // valid until the end of the frame
    Collider* collider = nullptr;          // null when a character controller was hit
    engine::vec3 point{0.0f};
    engine::vec3 normal{0.0f};  // unit, away from the hit surface
    float distance = 0.0f;
};

class PhysicsWorld {
public:
    static constexpr float kDefaultGravityY = -9.81f;  // m/s², until a scene sets its own

    explicit PhysicsWorld(engine::Engine& engine);
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // The world installed on this engine, or null.
    static PhysicsWorld* of(const engine::Engine& engine);

    engine::Engine& engine() const { return engine_; }

    // World gravity for every rigid body that uses gravity.
    void setGravity(const engine::vec3& gravity);
    engine::vec3 gravity() const;

    // Closest hit along the ray within maxDistance; triggers are skipped unless
    // asked for. False when nothing was hit.
    bool raycast(const engine::vec3& origin, const engine::vec3& direction, float maxDistance, RaycastHit& hit,
                 bool includeTriggers = false);

    // One fixed step of stepSeconds; the engine calls this.
    void step(float stepSeconds);

    detail::WorldImpl& impl() { return *impl_; }

private:
    engine::Engine& engine_;
    std::unique_ptr<detail::WorldImpl> impl_;
};

}  // namespace physics
