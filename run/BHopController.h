// The player controller. On the local player's object it moves the body
// (forward at `speed`, jumping on ground contact, gaining speed while turning
// in the air, sliding on surf ramps as a free body) and steers it from the
// on-screen controls; on every other player's object it does nothing.
//
// The rules themselves live in run/movement and run/controls as functions
// over the plain state this class carries (MovementState, ControlState);
// this component only wires them to the engine: the frame step runs in
// lateUpdate, the speed checks and swipe look in fixedUpdate, the contact
// rules in the physics callbacks. The run lifecycle (set-up, start gate,
// clock, HUD texts, death, finish) is in BHopLifecycle.cpp; it runs on the
// networked player of a map scene ("FPSControllerBhop", runLifecycle set).
// The bare movement rig (`sim`, movement tests) only raises the flags.
#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "remote/ConfigLookup.h"
#include "run/TuningSlider.h"
#include "run/controls/ControlRules.h"
#include "run/controls/ControlState.h"
#include "run/hud/SpeedTrend.h"
#include "run/movement/MovementRules.h"
#include "run/movement/MovementState.h"

#include <cstdint>
#include <optional>
#include <string>

namespace physics {
class CapsuleCollider;
class CharacterController;
class Rigidbody;
}  // namespace physics
namespace remote {
class ExcelParser;
}
namespace services {
class ChatPanel;
}
class RPCHandler;
class obmanka;
class raceController;

// The one named axis the controls read: the on-screen joystick writes it.
inline constexpr char kJoystickAxis[] = "Horizontal";

class BHopController : public engine::Component, public run::MovementState, public run::ControlState {
public:
    // Only the local player's controller moves anything. The scene manager
    // sets it on the object it creates for the local player.
    bool isLocal = false;

    // The scene's remote configuration reader (JoySens); null reads as missing.
    remote::ConfigLookup* excelpars = nullptr;  // kept spelling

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
    void SetSensivity(run::TuningSlider& slider);  // kept spelling

    // Input and camera part of the run set-up (the run set-up calls it).
    void setupControls();

    // The configuration reader: the scene's ExcelParser once the run is set
    // up, else whatever a tool put into excelpars.
    remote::ConfigLookup* configLookup() const;

    // The JoySens factor from the configuration; 1 when it is missing,
    // empty or not a number.
    float joySensFactor() const;

    // Whether a turn was active in the last frame step (for tools).
    bool turnActiveLastFrame() const { return turnActive_; }

    // --- Run lifecycle ----------------------------------------------------
    bool runLifecycle = false;  // the networked player of a map scene
    bool isStarted = false;     // the first touch has started the run
    bool isVibro = false;       // vibrate on death
    std::string mapIdentificator;  // leaderboard of this map and mode
    engine::Ref<services::ChatPanel> chatManager;
    engine::Ref<RPCHandler> RPC_Handler;
    engine::Ref<obmanka> hudRelay;  // set at the hand-over; raises the cheat notice

    // HUD elements, handed over by the HUD relay or found by name.
    engine::ObjectRef secondsText, speedText;
    engine::ObjectRef startText, deadScreen, pauseScreen, finishScreen, respButton;
    engine::ObjectRef yourtimeUI, besttimeUI, rewardUI, wrUI;
    engine::ObjectRef hit_splash, countFPS;

    // The player object's own parts, switched by the scene manager on the
    // owner's copy (cameras and listener on, body hidden).
    engine::ObjectRef playa_cam, playa_cam2, playa_audio, player_body;
    engine::ObjectRef nameLabel;  // the floating name label (its text is the nickname)

    // Run set-up, called once by the HUD relay when the local player exists.
    void SStart();
    bool isSetUp() const { return setUp_; }
    // A replayed race: the run clock this frame takes (the race's clock as
    // recorded) in place of counting the frame's time.
    std::optional<float> replayedRaceClock;
    // The controller's part of a fresh attempt (run/replay/FreshAttempt):
    // movement as set up, no contacts, the clock running (`started`) or
    // waiting for the first touch. The caller places the player.
    void beginFreshAttempt(bool started);
    // Called by the contact rules (only while Globals::Dead / Finish is false).
    virtual void Dead();
    virtual void Finish();
    void openRecords();
    // Back to waiting for a first touch, as at the run's set-up (the next
    // race's countdown after a result).
    void holdAtStart();
    virtual void animOn();  // every grounded frame
    void animOff();

    // "Min time" and "Bunny Points" of this map and mode from the scene's
    // configuration; nullopt when there is no whole number for the map.
    std::optional<int> minimumTime() const;
    std::optional<int> reward() const;
    // The seconds text as the HUD shows it ("12.53 s").
    static std::string secondsTextOf(float seconds);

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

    // Lifecycle pieces (BHopLifecycle.cpp).
    bool lifecycleActive() const { return runLifecycle && isLocal; }
    void wake();
    void showOwnerName();
    void startGate();
    void runClock(float dt);
    void hudTexts();
    void startWorldRecordLine();
    void finishRecords(bool valid);
    std::optional<int> configNumber(const char* key) const;
    int configColumn() const;
    raceController* race() const;
    engine::Routine automaticRestart();

    engine::Ref<remote::ExcelParser> configReader_;
    bool configBound_ = false;
    bool setUp_ = false;  // SStart has run
    std::int64_t setUpFrame_ = -1;

    engine::Ref<physics::CharacterController> controller_;
    engine::Ref<physics::Rigidbody> body_;
    engine::Ref<physics::CapsuleCollider> capsule_;
    bool turnActive_ = false;
    bool wasGrounded_ = true;   // for the landing sound
    const char* landingClip_ = nullptr;  // the course's surface, found at the first landing
    run::SpeedTrend speedTrend_;  // colours the speed readout
    void playSound(const char* clip);
    const char* landingClip();
};
