// The player controller. On the local player's object it moves the body
// (forward at `speed`, jumping on ground contact, gaining speed while turning
// in the air, sliding on surf ramps as a free body) and steers it from the
// on-screen controls; on every other player's object it does nothing.
//
// The rules themselves live in run/movement and run/controls as functions
// over the plain state this class carries (MovementState, ControlState);
// this component only wires them to the engine: the frame step runs in
// lateUpdate, the speed checks and swipe look in fixedUpdate, the contact
// rules in the physics callbacks. The run lifecycle (start gate, clock,
// death, finish) builds on the hooks below.
#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "remote/ConfigLookup.h"
#include "run/TuningSlider.h"
#include "run/controls/ControlRules.h"
#include "run/controls/ControlState.h"
#include "run/movement/MovementRules.h"
#include "run/movement/MovementState.h"

namespace physics {
class CapsuleCollider;
class CharacterController;
class Rigidbody;
}  // namespace physics

class BHopController : public engine::Component, public run::MovementState, public run::ControlState {
public:
    // Only the local player's controller moves anything. The scene manager
    // sets it on the object it creates for the local player.
    bool isLocal = false;

    // The scene's remote configuration reader (JoySens); null reads as missing.
    remote::ConfigLookup* excelpars = nullptr;

    engine::ObjectRef main_cam;            // first-person camera, a child of the player
    engine::ObjectRef useButtons_panel;    // handed over by the HUD relay
    engine::ObjectRef useJoystick_panel;
    float fieldOfView = 60.0f;             // vertical field of view for the camera, degrees

    // --- On-screen control handlers --------------------------------------
    void AddTouch();
    void DropTouch();
    void lastTouch(int i);
    void leftStrafeOn() { leftBtn = true; }
    void leftStrafeOff() { leftBtn = false; }
    void rightStrafeOn() { rightBtn = true; }
    void rightStrafeOff() { rightBtn = false; }
    void joystickJump() { isJumping = true; }
    void joystickNotJump() { isJumping = false; }
    void resetGyro();

    // --- Movement --------------------------------------------------------
    // Free-body motion (true) or character-controller motion (false).
    void SurfEnable(bool val);

    // Tuning sliders (relayed from the HUD).
    void SetSurfcoef(run::TuningSlider& slider);
    void SetGravity(run::TuningSlider& slider);
    void SetSensivity(run::TuningSlider& slider);

    // Input and camera part of the run set-up (the run set-up calls it).
    void setupControls();

    // The JoySens factor from the configuration; 1 when it is missing,
    // empty or not a number.
    float joySensFactor() const;

    // Whether a turn was active in the last frame step (for tools).
    bool turnActiveLastFrame() const { return turnActive_; }

    // --- Calls out to the run lifecycle -----------------------------------
    // Until the lifecycle fills them: Dead and Finish only raise their flags.
    virtual void Dead();
    virtual void Finish();
    virtual void animOn() {}  // every grounded frame

    // --- Engine hooks ----------------------------------------------------
    void start() override;
    void fixedUpdate() override;
    void lateUpdate() override;
    void onControllerColliderHit(const engine::ControllerHit& hit) override;
    void onCollisionEnter(const engine::Collision& collision) override;
    void onCollisionStay(const engine::Collision& collision) override;
    void onCollisionExit(const engine::Collision& collision) override;

protected:
    // Steering, then the movement frame step (Part of lateUpdate).
    void movementFrame(float dt);
    run::movement::Scheme scheme() const;
    void setCameraRotation(const engine::quat& localRotation);
    void setFieldOfViewFromStore();
    void freeBodyTouch(const engine::Collision& collision);

    engine::Ref<physics::CharacterController> controller_;
    engine::Ref<physics::Rigidbody> body_;
    engine::Ref<physics::CapsuleCollider> capsule_;
    bool turnActive_ = false;
};
