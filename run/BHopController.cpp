#include "run/BHopController.h"

#include "core/Globals.h"
#include "core/PrefKeys.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/input/Input.h"
#include "platform/physics/CharacterController.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/services/Services.h"
#include "run/tpHandler.h"

#include <charconv>
#include <cmath>

namespace mv = run::movement;
namespace ctl = run::controls;

namespace {
constexpr char kJoySensKey[] = "JoySens";
constexpr int kJoySensColumn = 0;
constexpr int kStoredOn = 1;

// Only a stored 1 is on; any other number counts as off.
bool storedOn(const char* key) { return prefs::store().getInt(key) == kStoredOn; }
}  // namespace

// --- On-screen controls ------------------------------------------------------

void BHopController::AddTouch() { touches += 1; }

void BHopController::DropTouch() {
    if (touches > 0) touches -= 1;  // a release without a press never goes below 0
}

void BHopController::lastTouch(int i) { lastTouchId = i; }

void BHopController::resetGyro() {
    rotQ = 1.0f;
    // The swipe look also sets the camera pitch, so with it on the gyro leaves baseAngle and the
    // camera alone.
    if (useGyro && !useSlide) {
        baseAngle = ctl::kCalibratedPitch;
        initQuat = input::get().gyroAttitude();
        setCameraRotation(ctl::cameraPitch(ctl::kCalibratedPitch));
    }
}

// --- Set-up ------------------------------------------------------------------

void BHopController::start() {
    if (lifecycleActive()) wake();
    if (runLifecycle) showOwnerName();
    mv::applyModeConstants(*this, Globals::isSpeedrun);
    isSpeedrun = Globals::isSpeedrun;
    controller_ = gameObject().getComponent<physics::CharacterController>();
    body_ = gameObject().getComponent<physics::Rigidbody>();
    capsule_ = gameObject().getComponent<physics::CapsuleCollider>();

    sensitivity = prefs::store().getFloat(core::keys::kSensitivity);
    setFieldOfViewFromStore();
    // The stored tilt is applied first; resetGyro() then replaces it with the calibrated pitch
    // when the gyro is in use without the swipe look.
    baseAngle = prefs::store().getFloat(core::keys::kCameraTilt);
    setCameraRotation(ctl::cameraPitch(baseAngle));
    resetGyro();
}

void BHopController::setupControls() {
    input::get().setMultiTouchEnabled(true);
    // Forgets held buttons and counted touches, so a press whose release never arrives cannot stay
    // on through a change of controls.
    isJumping = leftBtn = rightBtn = false;
    touches = lastTouchId = 0;
    sensitivity = prefs::store().getFloat(core::keys::kSensitivity);
    setFieldOfViewFromStore();
    // Must be set before resetGyro() runs below, because that method tests it.
    useSlide = storedOn(core::keys::kUseSwipe);

    if (storedOn(core::keys::kUseGyro)) {
        useGyro = true;
        // The sensor is switched on before resetGyro() reads its attitude.
        input::get().setGyroEnabled(true);
        resetGyro();
    } else {
        useGyro = false;
        input::get().setGyroEnabled(false);
    }

    auto show = [](engine::ObjectRef& panel, bool on) {
        if (panel) panel->setActive(on);
    };
    if (storedOn(core::keys::kUseButtons)) {
        useButtons = true;
        show(useButtons_panel, true);
        useJoystick = false;
        show(useJoystick_panel, false);
    }
    // The joystick wins when both are stored as on; with neither on both
    // stay off and the panels keep their scene state.
    if (storedOn(core::keys::kUseJoystick)) {
        useJoystick = true;
        show(useJoystick_panel, true);
        useButtons = false;
        show(useButtons_panel, false);
    }
    resetGyro();
}

void BHopController::setFieldOfViewFromStore() { fieldOfView = prefs::store().getFloat(core::keys::kFieldOfView); }

void BHopController::setCameraRotation(const engine::quat& localRotation) {
    if (main_cam) main_cam->transform().setLocalRotation(localRotation);
}

float BHopController::joySensFactor() const {
    // 1 is the neutral factor, used whenever the configuration gives no usable number.
    remote::ConfigLookup* config = configLookup();
    if (!config) return 1.0f;
    const std::string text = config->GetValueByKey(kJoySensKey, kJoySensColumn);
    float value = 0.0f;
    const char* first = text.data();
    const char* last = text.data() + text.size();
    while (first < last && (*first == ' ' || *first == '\t')) ++first;
    while (last > first && (last[-1] == ' ' || last[-1] == '\t' || last[-1] == '\r')) --last;
    // The whole trimmed text must be a number with a decimal point, whatever the locale: " 1.5"
    // gives 1.5, while "1,5" stops at the comma and falls back to 1. from_chars also reads "inf"
    // and "nan", hence the finite test.
    auto [end, ec] = std::from_chars(first, last, value);
    if (first == last || ec != std::errc() || end != last || !std::isfinite(value)) return 1.0f;
    return value;
}

// --- Tuning sliders ----------------------------------------------------------

void BHopController::SetSurfcoef(run::TuningSlider& slider) {
    // The field keeps the slider's exact value; rounding affects only the label. The other two
    // sliders work the same way.
    surfcoef = slider.value();
    slider.setLabel("SurfCoef: " + run::roundedText(surfcoef, 2));
}

void BHopController::SetGravity(run::TuningSlider& slider) {
    gravity = slider.value();
    slider.setLabel("Gravity: " + run::roundedText(gravity, 1));
}

void BHopController::SetSensivity(run::TuningSlider& slider) {
    sensitivity = slider.value();
    slider.setLabel("Sensivity: " + run::roundedText(sensitivity, 1));
}

// --- Movement ------------------------------------------------------------------

mv::Scheme BHopController::scheme() const {
    // The joystick is tested first, the same precedence as in setupControls(). With None,
    // movementFrame() skips the ground contact rules.
    if (useJoystick) return mv::Scheme::Joystick;
    if (useButtons) return mv::Scheme::Buttons;
    return mv::Scheme::None;
}

// Hands the player over between two bodies. True frees the rigid body, with gravity and frozen
// rotation, and disables the character controller; false does the reverse, so that only one of
// them moves the player.
void BHopController::SurfEnable(bool val) {
    if (auto* b = body_.get()) {
        b->setKinematic(!val);
        b->setUseGravity(val);
        b->setFreezeRotation(val);
    }
    // Needed even while disabled, for its centre: a centre height of 0.9 puts the capsule at 0.9
    // when surfing and at -0.9 otherwise.
    physics::CharacterController* cc = controller_.get();
    if (cc) cc->setEnabled(!val);
    // Intended: the free body's capsule sits at the controller's centre while
    // surfing and mirrored below the origin otherwise.
    if (auto* capsule = capsule_.get(); capsule && cc)
        capsule->setCenter({0.0f, (val ? 1.0f : -1.0f) * cc->center().y, 0.0f});
    if (!val) {
        // Intended: leaving a ramp (or any non-ramp touch in surf mode) is a
        // small jump, except with the joystick.
        if (!useJoystick) velocity.y = mv::kJumpSpeed;
        issurfing = false;
        flying = false;
    }
}

void BHopController::lateUpdate() {
    if (!isLocal) return;
    const float dt = engine().time().deltaTime();
    if (lifecycleActive() && setUp_ && !isStarted) startGate();
    // The start gate comes before the move and the clock after it, so the clock step already sees
    // a finish or death touched during this move.
    movementFrame(dt);
    if (lifecycleActive() && setUp_) runClock(dt);
}

void BHopController::movementFrame(float dt) {
    // Steering (buttons or joystick) and the air-strafe gain.
    turnActive_ = false;
    if (useButtons) {
        const ctl::Turn t = ctl::buttonTurn(*this, dt);
        transform().turn(t.yawDegrees);
        if (t.active) mv::applyTurnGain(*this, dt, 1.0f);
        turnActive_ = turnActive_ || t.active;
    }
    if (useJoystick) {
        const ctl::Turn t = ctl::joystickTurn(*this, input::get().getAxis(kJoystickAxis), dt);
        transform().turn(t.yawDegrees);
        if (t.active) mv::applyTurnGain(*this, dt, joySensFactor());
        turnActive_ = turnActive_ || t.active;
    }

    // Ground contact: the grounded state of the last move.
    physics::CharacterController* cc = controller_.get();
    const bool grounded = cc && cc->isGrounded();
    if (grounded && scheme() != mv::Scheme::None) {
        animOn();
        const float fallingSpeed = velocity.y;
        mv::groundContact(*this, scheme(), isJumping);
        // A hop is a landing and a jump in one frame: the surface's landing
        // under the jump, so the ground is heard in the schemes that hop by themselves.
        if (velocity.y == mv::kJumpSpeed && fallingSpeed != mv::kJumpSpeed) {
            if (!wasGrounded_) playSound(landingClip());
            playSound(services::clips::kJump);
        } else if (!wasGrounded_) {
            playSound(landingClip());
        }
    }
    wasGrounded_ = grounded;

    // A teleport touched during the last move lands now.
    if (isTeleport) {
        isTeleport = false;
        transform().setPositionAndRotation(tpPos, tpRot);
    }

    const engine::vec3 forward = transform().forward();
    physics::Rigidbody* body = body_.get();
    if (issurfing && Globals::isSurfMode) {
        const float vy = body ? body->velocity().y : 0.0f;
        const mv::FreeBodyMotion m = mv::freeBodyMotion(*this, forward, vy, dt);
        if (auto* world = physics::PhysicsWorld::of(engine())) world->setGravity(m.worldGravity);
        if (body) body->setVelocity(m.bodyVelocity);
    } else {
        const engine::vec3 motion = mv::controllerMotion(*this, forward, dt);
        if (cc = controller_.get(); cc) cc->Move(motion);  // the contact rules run during the move
    }

    if (useGyro) setCameraRotation(ctl::gyroLook(*this, input::get().gyroAttitude()));
}

void BHopController::fixedUpdate() {
    if (!isLocal) return;
    const float dt = engine().time().deltaTime();
    mv::speedrunCurve(*this);
    mv::speedJumpCheck(*this, dt);
    if (useSlide) {
        ctl::swipeLook(*this, input::get().touches(), input::get().screenWidth(), isSpeedrun);
        // Follows the swipe step so that the camera shows baseAngle as that step left it.
        setCameraRotation(ctl::cameraPitch(baseAngle));
    }
    if (lifecycleActive() && setUp_) hudTexts();
}

// --- Contact rules -------------------------------------------------------------

void BHopController::onControllerColliderHit(const engine::ControllerHit& hit) {
    if (!isLocal || !hit.other) return;
    engine::GameObject& other = *hit.other;
    if (Globals::isSurfMode) {
        // rampTouched() must come before SurfEnable(), which takes its decision from issurfing.
        mv::rampTouched(*this, other.compareTag(mv::kTagSurfRamp));
        SurfEnable(issurfing);
    }
    // Contacts repeat while the player touches an object; once the flag is set, Dead() is not
    // entered again. Finish() is guarded the same way.
    if (other.compareTag(mv::kTagDeadly) && !Globals::Dead) Dead();
    if (other.compareTag(mv::kTagFinish) && !Globals::Finish) Finish();
    if (other.compareTag(mv::kTagTeleport)) {
        // Applied at the next frame step, not during this move. A teleport
        // without a destination marker cannot teleport.
        const tpHandler* tp = other.getComponent<tpHandler>();
        if (tp && tp->dest_point) {
            // The destination is copied now, so the next frame does not need the marker. If one
            // move touches two teleports, the later one wins.
            isTeleport = true;
            tpPos = tp->dest_point->transform().position();
            tpRot = tp->dest_point->transform().rotation();
        }
    }
    // Runs for every contact whatever its tag. The normal's height tells the surface: 1 for a flat
    // floor, 0 for a wall.
    mv::contactSpeed(*this, hit.normal.y);
}

// The surf-mode counterpart of the controller's contact rules, for touches reported by the rigid
// body. It reads `other` without a test, so the caller must have checked it.
void BHopController::freeBodyTouch(const engine::Collision& collision) {
    mv::rampTouched(*this, collision.other->compareTag(mv::kTagSurfRamp));
    SurfEnable(issurfing);
    if (collision.other->compareTag(mv::kTagDeadly) && !Globals::Dead) Dead();
    if (collision.other->compareTag(mv::kTagFinish) && !Globals::Finish) Finish();
}

void BHopController::onCollisionEnter(const engine::Collision& collision) {
    if (!isLocal || !Globals::isSurfMode || !collision.other) return;
    freeBodyTouch(collision);
}

void BHopController::onCollisionStay(const engine::Collision& collision) {
    // The empty test protects front(), which needs at least one contact point.
    if (!isLocal || !Globals::isSurfMode || collision.contacts.empty()) return;
    mv::rampContinuing(*this, touches, collision.contacts.front().point, engine().time().deltaTime());
}

void BHopController::onCollisionExit(const engine::Collision&) {
    if (!isLocal || !Globals::isSurfMode) return;
    // Leaving a ramp does not swap the bodies here; that happens through SurfEnable() at a later
    // touch, so the player can leave the ramp as a free body.
    mv::rampLeft(*this);
}
