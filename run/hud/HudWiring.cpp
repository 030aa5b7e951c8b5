/*
 * Attaches listeners to the player screen's controls: onClick for taps, onHold for press and
 * release pairs, onSlide for sliders. Each listener ends in an obmanka method, and panels are
 * shown or hidden in the listener itself. A control that is absent, or lacks the expected
 * component, is skipped, so a screen with fewer controls still wires.
 */
#include "run/hud/HudWiring.h"

#include "platform/engine/GameObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Slider.h"
#include "run/hud/obmanka.h"
#include "scenes/MapScene.h"

#include <functional>

namespace run {

namespace {

// These match ControlState::lastTouchId, by which buttonTurn picks the direction while both
// buttons are held.
constexpr int kLeftButton = 1;
constexpr int kRightButton = 2;

using Action = std::function<void(obmanka&)>;

// Each listener reaches the relay through a weak reference.
std::function<void()> call(obmanka& relay, Action action) {
    engine::Ref<obmanka> ref(&relay);
    return [ref, action = std::move(action)] {
        if (obmanka* r = ref.get()) action(*r);
    };
}

void onClick(const engine::ObjectRef& o, obmanka& relay, Action action) {
    if (o)
        if (auto* b = o->getComponent<ui::Button>()) b->onClick.addListener(call(relay, std::move(action)));
}

// The two actions must undo each other: a press that counts a touch needs a release that drops it,
// or buttonTurn would go on seeing a held button.
void onHold(const engine::ObjectRef& o, obmanka& relay, Action down, Action up) {
    if (!o) return;
    auto* s = o->getComponent<ui::Selectable>();
    if (!s) return;
    s->onPointerDown.addListener(call(relay, std::move(down)));
    s->onPointerUp.addListener(call(relay, std::move(up)));
}

void onSlide(const engine::ObjectRef& o, obmanka& relay, void (obmanka::*handler)(ui::Slider&)) {
    if (!o) return;
    auto* slider = o->getComponent<ui::Slider>();
    if (!slider) return;
    engine::Ref<obmanka> ref(&relay);
    engine::Ref<ui::Slider> sliderRef(slider);
    // The new value passed in is ignored, because the handlers take the slider itself. Both
    // references are tested at call time, since the listener can outlive either object.
    slider->onValueChanged.addListener([ref, sliderRef, handler](float) {
        if (ref && sliderRef) (ref.get()->*handler)(*sliderRef.get());
    });
}

void setActive(const engine::ObjectRef& o, bool on) {
    if (auto* obj = o.get()) obj->setActive(on);
}

}  // namespace

// Call it once per HUD; a second call would add a second set of listeners, and one press would
// count as two touches.
void wireHud(obmanka& relay, const scenes::PlayerHud& h) {
    // Steering: a press counts the touch, names the button and holds its direction.
    onHold(
        h.leftStrafe, relay,
        [](obmanka& r) {
            r.AddTouch();
            r.lastTouch(kLeftButton);
            r.leftStrafeOn();
        },
        [](obmanka& r) {
            r.DropTouch();
            r.leftStrafeOff();
        });
    onHold(
        h.rightStrafe, relay,
        [](obmanka& r) {
            r.AddTouch();
            r.lastTouch(kRightButton);
            r.rightStrafeOn();
        },
        [](obmanka& r) {
            r.DropTouch();
            r.rightStrafeOff();
        });
    onHold(
        h.jumpButton, relay, [](obmanka& r) { r.joystickJump(); }, [](obmanka& r) { r.joystickNotJump(); });

    // The listeners keep their own copies of these references, so h need not outlive this call.
    const engine::ObjectRef pause = h.pauseScreen, finish = h.finishScreen, cheat = h.cheatNotice;
    onClick(h.pauseButton, relay, [pause](obmanka& r) {
        setActive(pause, true);
        r.PauseOn();
    });
    onClick(h.resumeButton, relay, [pause](obmanka& r) {
        setActive(pause, false);
        r.PauseOff();
    });
    // Shared by the pause and finish screens, so it closes the panels of both, open or not.
    auto restart = [pause, finish, cheat](obmanka& r) {
        setActive(pause, false);
        setActive(finish, false);
        setActive(cheat, false);
        r.gameRestart();
    };
    onClick(h.restartButton, relay, restart);
    onClick(h.finishRestartButton, relay, restart);
    onClick(h.respButton, relay, [](obmanka& r) { r.playerRespawn(); });
    onClick(h.exitButton, relay, [](obmanka& r) { r.gameExit(); });
    onClick(h.finishExitButton, relay, [](obmanka& r) { r.gameExit(); });
    onClick(h.nextButton, relay, [](obmanka& r) { r.gameNext(); });
    onClick(h.recordsButton, relay, [](obmanka& r) { r.openRecords(); });
    onClick(h.changeModeButton, relay, [](obmanka& r) { r.changeMode(); });
    onClick(h.slashButton, relay, [](obmanka& r) { r.Slash(); });

    onSlide(h.surfCoefSlider, relay, &obmanka::SetSurfcoef);
    onSlide(h.gravitySlider, relay, &obmanka::SetGravity);
    onSlide(h.sensitivitySlider, relay, &obmanka::SetSensivity);
}

}  // namespace run
