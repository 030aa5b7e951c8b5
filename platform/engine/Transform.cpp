/*
 * Converts between an object's local pose and world space, keeping the composed matrix until this
 * object or an ancestor changes. Points go through that matrix, while rotation and scale walk the
 * parent chain themselves. The world setters store a local value and end in changed().
 */
#include "platform/engine/Transform.h"

#include "platform/engine/GameObject.h"

#include <glm/gtc/matrix_transform.hpp>

namespace engine {

namespace {
const Transform* parentOf(const GameObject& o) {
    return o.parent() ? &o.parent()->transform() : nullptr;
}
}  // namespace

glm::mat4 Transform::localToWorld() const {
    if (worldValid_) return world_;
    // Scales, then rotates, then translates: with scale 2, no rotation and position (1,0,0), the
    // local point (1,0,0) lands on (3,0,0) in the parent's space.
    glm::mat4 local = glm::translate(glm::mat4(1.0f), localPosition_) * glm::mat4_cast(localRotation_) *
                      glm::scale(glm::mat4(1.0f), localScale_);
    const Transform* parent = parentOf(owner_);
    world_ = parent ? parent->localToWorld() * local : local;
    worldValid_ = true;
    return world_;
}

void Transform::forgetWorld() {
    worldValid_ = false;
    ++worldVersion_;
    for (GameObject* child : owner_.children()) child->transform().changed();
}

vec3 Transform::position() const {
    const Transform* parent = parentOf(owner_);
    return parent ? parent->transformPoint(localPosition_) : localPosition_;
}

quat Transform::rotation() const {
    const Transform* parent = parentOf(owner_);
    return parent ? parent->rotation() * localRotation_ : localRotation_;
}

vec3 Transform::lossyScale() const {
    const Transform* parent = parentOf(owner_);
    return parent ? parent->lossyScale() * localScale_ : localScale_;
}

void Transform::setPosition(const vec3& world) {
    const Transform* parent = parentOf(owner_);
    localPosition_ = parent ? parent->inverseTransformPoint(world) : world;
    changed();
}

void Transform::setRotation(const quat& world) {
    const Transform* parent = parentOf(owner_);
    // Undoes the parent's rotation first: under a parent turned 90 degrees about up, a world turn
    // of 120 is stored as 30.
    localRotation_ = parent ? glm::inverse(parent->rotation()) * world : world;
    changed();
}

void Transform::setPositionAndRotation(const vec3& world, const quat& rotation) {
    setPosition(world);
    setRotation(rotation);
}

void Transform::rotate(const vec3& eulerDegrees) {
    // Multiplying on the right turns about the object's own axes; normalizing keeps rounding
    // errors from building up over many turns.
    localRotation_ = glm::normalize(localRotation_ * fromEuler(eulerDegrees));
    changed();
}

vec3 Transform::transformPoint(const vec3& local) const {
    return vec3(localToWorld() * glm::vec4(local, 1.0f));
}

vec3 Transform::inverseTransformPoint(const vec3& world) const {
    return vec3(glm::inverse(localToWorld()) * glm::vec4(world, 1.0f));
}

}  // namespace engine
