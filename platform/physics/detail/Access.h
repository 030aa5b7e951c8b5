// The world of a component's engine, for the physics components themselves.
#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Engine.h"
#include "platform/physics/PhysicsWorld.h"

namespace physics::detail {

class WorldImpl;

inline WorldImpl* worldOf(const engine::Component& c) {
    PhysicsWorld* w = PhysicsWorld::of(c.engine());
    return w ? &w->impl() : nullptr;
}

}  // namespace physics::detail
