#include "platform/physics/PhysicsWorld.h"

#include "platform/engine/Engine.h"
#include "platform/physics/CharacterController.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/detail/BulletConvert.h"
#include "platform/physics/detail/WorldImpl.h"

#include <LinearMath/btQuickprof.h>

#include <cmath>
#include <map>

namespace physics {

namespace {
std::map<const engine::Engine*, PhysicsWorld*>& registry() {
    static std::map<const engine::Engine*, PhysicsWorld*> worlds;
    return worlds;
}

// Bullet's own profiler times every zone of every step (two clock reads
// each) for a report nothing here reads.
void enterNoZone(const char*) {}
void leaveNoZone() {}
}  // namespace

PhysicsWorld::PhysicsWorld(engine::Engine& engine)
    : engine_(engine), impl_(std::make_unique<detail::WorldImpl>(*this, engine)) {
    registry()[&engine] = this;
    btSetCustomEnterProfileZoneFunc(enterNoZone);
    btSetCustomLeaveProfileZoneFunc(leaveNoZone);
    engine_.setPhysicsStepper([this](float dt) { step(dt); });
    // Components that were enabled before the world existed join now.
    for (const auto& object : engine_.objects()) {
        for (const auto& c : object->components()) {
            if (!c->isActiveAndEnabled()) continue;
            if (auto* col = dynamic_cast<Collider*>(c.get())) impl_->addCollider(*col);
            if (auto* body = dynamic_cast<Rigidbody*>(c.get())) impl_->addBody(*body);
            if (auto* cc = dynamic_cast<CharacterController*>(c.get())) impl_->addController(*cc);
        }
    }
}

PhysicsWorld::~PhysicsWorld() {
    engine_.setPhysicsStepper(nullptr);
    registry().erase(&engine_);
    impl_->detachAll();
}

PhysicsWorld* PhysicsWorld::of(const engine::Engine& engine) {
    auto it = registry().find(&engine);
    return it == registry().end() ? nullptr : it->second;
}

void PhysicsWorld::setGravity(const engine::vec3& gravity) { impl_->setGravity(detail::toBt(gravity)); }

engine::vec3 PhysicsWorld::gravity() const { return detail::toGlm(impl_->gravity()); }

bool PhysicsWorld::raycast(const engine::vec3& origin, const engine::vec3& direction, float maxDistance,
                           RaycastHit& hit, bool includeTriggers) {
    const float len = glm::length(direction);
    // The negated comparisons also reject NaN, which a plain len <= 0 would let through.
    if (!(len > 0.0f) || !std::isfinite(len) || !(maxDistance > 0.0f)) return false;
    // Dividing by the length lets callers pass a direction of any size: (0, 0, 2) with maxDistance
    // 5 ends 5 units away, not 10.
    const engine::vec3 to = origin + direction / len * maxDistance;
    return impl_->raycast(detail::toBt(origin), detail::toBt(to), includeTriggers, hit);
}

void PhysicsWorld::step(float stepSeconds) {
    if (stepSeconds > 0.0f) impl_->step(stepSeconds);
}

}  // namespace physics
