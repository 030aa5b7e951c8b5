// Kept name: see docs/NAMES.md.
// A teleport test rig, not part of play: slides its own character
// controller sideways and, on touching a "Teleport" collider, moves its
// second object to the destination. Any touch caps the frame rate at 30.
#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"

namespace physics {
class CharacterController;
}

class yee : public engine::Component {
public:
    static constexpr int kTouchFrameRate = 30;

    engine::Ref<physics::CharacterController> player;
    engine::ObjectRef tp_object;   // the object a teleport contact moves
    engine::ObjectRef dest_point;  // teleport destination

    void start() override;
    void update() override;
    void onControllerColliderHit(const engine::ControllerHit& hit) override;
};
