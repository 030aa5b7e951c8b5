// A free body driven by the simulation, built from the colliders on its own
// object. Dynamic bodies write their position and rotation back to the object
// after each step; kinematic bodies follow the object. Setting the object's
// transform from game code moves a dynamic body there at the next step.
// Contacts arrive as onCollisionEnter, onCollisionStay (every step while
// touching, with the contact points) and onCollisionExit.
#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"

namespace physics {

namespace detail {
class WorldImpl;
}

class Rigidbody : public engine::Component {
public:
    engine::vec3 velocity() const;
    void setVelocity(const engine::vec3& v);

    bool isKinematic() const { return isKinematic_; }
    void setKinematic(bool kinematic);
    bool useGravity() const { return useGravity_; }
    void setUseGravity(bool use);
    bool freezeRotation() const { return freezeRotation_; }
    void setFreezeRotation(bool freeze);
    float mass() const { return mass_; }
    void setMass(float mass);  // kg, > 0

    void onEnable() override;
    void onDisable() override;

private:
    friend class detail::WorldImpl;
    bool isKinematic_ = false;
    bool useGravity_ = true;
    bool freezeRotation_ = false;
    float mass_ = 1.0f;
    engine::vec3 velocity_{0.0f};  // kept while the body is not in a world
};

}  // namespace physics
