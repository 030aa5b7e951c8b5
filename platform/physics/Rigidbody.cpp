/*
 * Keeps the body's settings in the component and passes them on to the Bullet body when a world
 * has one. Setters store first and apply second, so a value set outside a world is kept.
 */
#include "platform/physics/Rigidbody.h"

#include "platform/physics/detail/Access.h"
#include "platform/physics/detail/BulletConvert.h"
#include "platform/physics/detail/WorldImpl.h"

#include <cmath>

namespace physics {

namespace {
btRigidBody* rigidOf(const Rigidbody& b) {
    auto* w = detail::worldOf(b);
    if (!w) return nullptr;
    // Pending changes are built first, so the lookup does not return a body that is due for
    // rebuilding.
    w->buildDirty();
    return w->rigidOf(b);
}
void reapply(Rigidbody& b) {
    auto* w = detail::worldOf(b);
    if (!w) return;
    w->buildDirty();
    if (detail::Entry* e = w->entryFor(b.gameObject())) w->applyBodySettings(*e);
}
}  // namespace

engine::vec3 Rigidbody::velocity() const {
    // The live body's value comes first, since the simulation changes its speed without calling
    // setVelocity.
    if (const btRigidBody* r = rigidOf(*this)) return detail::toGlm(r->getLinearVelocity());
    return velocity_;
}

void Rigidbody::setVelocity(const engine::vec3& v) {
    if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) return;
    velocity_ = v;
    if (btRigidBody* r = rigidOf(*this)) {
        r->setLinearVelocity(detail::toBt(v));
        // Bullet puts resting bodies to sleep, and a sleeping body would not move on its new
        // velocity until woken.
        r->activate(true);
    }
}

void Rigidbody::setKinematic(bool kinematic) {
    if (isKinematic_ == kinematic) return;
    isKinematic_ = kinematic;
    reapply(*this);
}

void Rigidbody::setUseGravity(bool use) {
    if (useGravity_ == use) return;
    useGravity_ = use;
    reapply(*this);
}

void Rigidbody::setFreezeRotation(bool freeze) {
    if (freezeRotation_ == freeze) return;
    freezeRotation_ = freeze;
    reapply(*this);
}

void Rigidbody::setMass(float mass) {
    // Zero, negative, NaN and infinite masses leave the old mass in place.
    if (!(mass > 0.0f) || !std::isfinite(mass)) return;
    mass_ = mass;
    reapply(*this);
}

void Rigidbody::onEnable() {
    if (auto* w = detail::worldOf(*this)) w->addBody(*this);
}

void Rigidbody::onDisable() {
    if (auto* w = detail::worldOf(*this)) w->removeBody(*this);
}

}  // namespace physics
