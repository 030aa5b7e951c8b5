/*
 * Drifts along x every frame and reacts to the contacts its controller reports.
 */
#include "run/triggers/yee.h"

#include "platform/engine/Engine.h"
#include "platform/physics/CharacterController.h"

void yee::start() {
    player = gameObject().getComponent<physics::CharacterController>();
}

void yee::update() {
    // A simple move at the speed (frame time, 0, 0): that speed times the frame time.
    const float dt = engine().time().deltaTime();
    // With a 0.02 s frame the vector passed is 0.02 * 0.02 = 0.0004 along x.
    if (auto* cc = player.get()) cc->Move(engine::vec3(dt, 0.0f, 0.0f) * dt);
}

void yee::onControllerColliderHit(const engine::ControllerHit& hit) {
    engine().time().setTargetFrameRate(kTouchFrameRate);
    if (!hit.other || !hit.other->compareTag("Teleport")) return;
    // Both references must be set, or the contact moves nothing.
    if (tp_object && dest_point)
        tp_object->transform().setPositionAndRotation(dest_point->transform().position(),
                                                      dest_point->transform().rotation());
}
