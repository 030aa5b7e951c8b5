/*
 * Plays a finger for code that has no real one: it sets touches in the scripted input and sends
 * matching pointer events to the HUD. A strafe press the HUD does not take goes straight to the
 * controller, and those calls are noted in the active recording so that a replay can repeat them.
 * Each side remembers that it is held and which route its press took, and release depends on both.
 */
#include "app/headless/TouchControls.h"

#include "platform/engine/Engine.h"
#include "platform/input/ScriptedInput.h"
#include "platform/ui/Button.h"
#include "platform/ui/Rect.h"
#include "run/BHopController.h"
#include "run/replay/ReplayRecorder.h"

namespace headless {

namespace {

using run::replay::Command;

// A direct controller call goes into the replay being recorded, if any.
void note(Command c, int arg = 0) {
    if (auto* rec = run::replay::ReplayRecorder::active()) rec->noteCommand(c, arg);
}

constexpr const char* kButtonNames[2] = {"leftStrafe", "rightStrafe"};
// Differs from the strafe ids 1 and 2, so a tap can happen while a strafe button is held.
constexpr int kTapTouchId = 9;

// Reference units (origin top left) to screen pixels (origin bottom left).
engine::vec2 toPixels(engine::vec2 reference, const input::Input& in) {
    // Each axis scales on its own, and y is flipped: reference y 0, the top edge, becomes the full
    // screen height in pixels.
    const float sx = static_cast<float>(in.screenWidth()) / ui::kReferenceSize.x;
    const float sy = static_cast<float>(in.screenHeight()) / ui::kReferenceSize.y;
    return {reference.x * sx, (ui::kReferenceSize.y - reference.y) * sy};
}

// Null unless the object exists, is interactable and has a press listener; an unbound button would
// swallow the press without moving the player.
ui::Selectable* boundButton(engine::Engine& e, const char* name) {
    engine::GameObject* o = e.find(name);
    if (!o) return nullptr;
    auto* s = o->getComponent<ui::Selectable>();
    if (!s || !s->isInteractable() || s->onPointerDown.listenerCount() == 0) return nullptr;
    return s;
}

}  // namespace

TouchControls::TouchControls(engine::Engine& engine, input::ScriptedInput& input)
    : engine_(engine), input_(input), dispatcher_(engine) {}

void TouchControls::attach(BHopController* controller) {
    if (controller == controller_.get()) return;
    // Must run before the new controller is stored, so the Off and DropTouch calls reach the one
    // that got the press.
    releaseAll();
    controller_ = controller;
}

void TouchControls::press(Side side) {
    const int i = index(side);
    // A repeated press is ignored, which keeps AddTouch and DropTouch paired.
    if (held_[i]) return;
    held_[i] = true;
    const int id = static_cast<int>(side);
    // This fixed spot near the lower corner is used when the scene has no such button.
    engine::vec2 reference = side == Side::Left ? engine::vec2{200.0f, 880.0f} : engine::vec2{1720.0f, 880.0f};
    if (engine::GameObject* o = engine_.find(kButtonNames[i])) reference = ui::screenRectOf(*o).center();
    input_.setTouch({id, input::TouchPhase::Began, toPixels(reference, input::get()), {0.0f, 0.0f}});
    // False as well when the dispatcher does not accept the press, and then the controller is
    // called directly.
    viaHud_[i] = boundButton(engine_, kButtonNames[i]) && dispatcher_.dispatch(id, reference, ui::PointerPhase::Down);
    if (!viaHud_[i] && controller_) {
        controller_->AddTouch();
        controller_->lastTouch(id);
        if (side == Side::Left) controller_->leftStrafeOn(); else controller_->rightStrafeOn();
        note(Command::AddTouch);
        note(Command::LastTouch, id);
        note(side == Side::Left ? Command::LeftOn : Command::RightOn);
    }
}

void TouchControls::release(Side side) {
    const int i = index(side);
    if (!held_[i]) return;
    held_[i] = false;
    const int id = static_cast<int>(side);
    input::Touch t;
    t.fingerId = id;
    t.phase = input::TouchPhase::Ended;
    // The finger lifts where it last was, so the end of the touch does not look like a jump across
    // the screen.
    for (const input::Touch& now : input::get().touches())
        if (now.fingerId == id) t.position = now.position;
    input_.setTouch(t);
    // If the controller has gone with its scene, the touch has still ended above and there is
    // nothing more to call.
    if (viaHud_[i]) {
        dispatcher_.dispatch(id, {}, ui::PointerPhase::Up);
    } else if (controller_) {
        controller_->DropTouch();
        if (side == Side::Left) controller_->leftStrafeOff(); else controller_->rightStrafeOff();
        note(Command::DropTouch);
        note(side == Side::Left ? Command::LeftOff : Command::RightOff);
    }
}

void TouchControls::releaseAll() {
    release(Side::Left);
    release(Side::Right);
}

// False means that nothing was pressed: the control is absent, not selectable or not interactable.
bool TouchControls::tap(const char* controlName) {
    engine::GameObject* o = engine_.find(controlName);
    if (!o) return false;
    auto* s = o->getComponent<ui::Selectable>();
    if (!s || !s->isInteractable()) return false;
    const engine::vec2 reference = ui::screenRectOf(*o).center();
    if (dispatcher_.hitTest(reference) != s) {
        s->click();  // covered by another widget: act as the player's finger on it
        // This click does not pass through the dispatcher, so it is noted by hand.
        if (auto* rec = run::replay::ReplayRecorder::active()) rec->noteClick(controlName);
        return true;
    }
    dispatcher_.dispatch(kTapTouchId, reference, ui::PointerPhase::Down);
    dispatcher_.dispatch(kTapTouchId, reference, ui::PointerPhase::Up);
    return true;
}

}  // namespace headless
