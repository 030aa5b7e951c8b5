// Position, rotation and scale of a game object relative to its parent, with
// world-space accessors that walk the parent chain. The local-to-world matrix
// is kept until this transform, an ancestor's or the parent changes: level
// geometry never moves, and physics reads every object's pose each step.
#pragma once

#include "platform/engine/Math.h"

#include <cstdint>

namespace engine {

class GameObject;

class Transform {
public:
    explicit Transform(GameObject& owner) : owner_(owner) {}

    // Local space (relative to the parent).
    const vec3& localPosition() const { return localPosition_; }
    const quat& localRotation() const { return localRotation_; }
    const vec3& localScale() const { return localScale_; }
    void setLocalPosition(const vec3& p) {
        localPosition_ = p;
        changed();
    }
    void setLocalRotation(const quat& q) {
        localRotation_ = q;
        changed();
    }
    void setLocalScale(const vec3& s) {
        localScale_ = s;
        changed();
    }

    // World space.
    vec3 position() const;
    quat rotation() const;
    vec3 lossyScale() const;
    void setPosition(const vec3& world);
    void setRotation(const quat& world);
    void setPositionAndRotation(const vec3& world, const quat& rotation);

    vec3 forward() const { return rotation() * kForward; }
    vec3 right() const { return rotation() * kRight; }
    vec3 up() const { return rotation() * kUp; }

    // Rotate about the object's own axes by Euler degrees (local space).
    void rotate(const vec3& eulerDegrees);
    // Rotate about the object's own vertical axis (a turn).
    void turn(float yawDegrees) { rotate(vec3(0.0f, yawDegrees, 0.0f)); }

    vec3 transformPoint(const vec3& local) const;
    vec3 inverseTransformPoint(const vec3& world) const;
    glm::mat4 localToWorld() const;

    // Forgets the kept world matrix of this transform and its descendants
    // (its object was moved to another parent).
    void changed() {
        if (worldValid_) forgetWorld();
    }

    // A number that moves on whenever this transform's world pose may have
    // changed (its own or an ancestor's change, a new parent): equal numbers
    // mean an unchanged pose. Physics skips unmoved objects by it.
    std::uint64_t worldVersion() const {
        if (!worldValid_) localToWorld();  // kept from now on, so changes reach it
        return worldVersion_;
    }

private:
    void forgetWorld();

    GameObject& owner_;
    vec3 localPosition_{0.0f};
    quat localRotation_{1.0f, 0.0f, 0.0f, 0.0f};
    vec3 localScale_{1.0f};
    // A valid matrix implies valid ancestors, so an invalid one has no valid
    // descendants and changed() can stop there.
    mutable glm::mat4 world_{1.0f};
    mutable bool worldValid_ = false;
    std::uint64_t worldVersion_ = 0;
};

}  // namespace engine
