// The capsule character controller: moved only by Move(), never by the
// simulation. Move is collide-and-slide on convex sweeps of the capsule: it
// travels until it touches something, reports the touch to every component of
// its object (onControllerColliderHit, during the move), slides the rest of
// the motion along the surface and repeats a few times. Trigger colliders do
// not block it. The grounded state is that of the last move: a touch on the
// lower half of the capsule.
//
// The capsule stays upright whatever the object's rotation; it rests
// `skinWidth` away from surfaces so the next sweep starts clear of them.
#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"

namespace physics {

enum CollisionFlags : int { kCollidedNone = 0, kCollidedSides = 1, kCollidedAbove = 2, kCollidedBelow = 4 };

class CharacterController : public engine::Component {
public:
    // Defaults of a human-sized player, in world units and degrees.
    static constexpr float kDefaultRadius = 0.5f;
    static constexpr float kDefaultHeight = 2.0f;
    static constexpr float kDefaultSkinWidth = 0.08f;
    static constexpr float kDefaultSlopeLimit = 45.0f;
    static constexpr float kDefaultStepOffset = 0.3f;

    // Moves by `motion` (world units) and returns the CollisionFlags touched.
    // A disabled controller does not move. A handler that disables the
    // controller during the move ends the move at the touch.
    int Move(const engine::vec3& motion);

    bool isGrounded() const { return (flags_ & kCollidedBelow) != 0; }
    int collisionFlags() const { return flags_; }
    // As if it had not moved yet (a run starting afresh at a placed spot).
    void forgetContacts() { flags_ = kCollidedNone; }

    float radius() const { return radius_; }
    float height() const { return height_; }
    float skinWidth() const { return skinWidth_; }
    float slopeLimit() const { return slopeLimit_; }
    float stepOffset() const { return stepOffset_; }
    const engine::vec3& center() const { return center_; }
    void setRadius(float r);
    void setHeight(float h);
    void setSkinWidth(float w);
    void setSlopeLimit(float degrees);
    void setStepOffset(float offset);
    void setCenter(const engine::vec3& c);

    void onEnable() override;
    void onDisable() override;

private:
    void changed();
    float radius_ = kDefaultRadius;
    float height_ = kDefaultHeight;
    float skinWidth_ = kDefaultSkinWidth;
    float slopeLimit_ = kDefaultSlopeLimit;
    float stepOffset_ = kDefaultStepOffset;
    engine::vec3 center_{0.0f};
    int flags_ = kCollidedNone;
};

}  // namespace physics
