#include "run/hud/DesktopHud.h"

#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/input/Input.h"
#include "platform/ui/Button.h"
#include "platform/ui/Graphic.h"
#include "run/controls/KeyActions.h"
#include "scenes/MapScene.h"

namespace run {

namespace {

void setGraphicsShown(engine::GameObject& o, bool on) {
    for (ui::Graphic* g : o.getComponents<ui::Graphic>()) g->setEnabled(on);
    for (engine::GameObject* child : o.children()) setGraphicsShown(*child, on);
}

ui::Text* labelOf(engine::GameObject& button) {
    engine::GameObject* t = button.findChild("Text");
    return t ? t->getComponent<ui::Text>() : nullptr;
}

bool shown(const engine::ObjectRef& o) {
    return o && o->activeInHierarchy();
}

void click(const engine::ObjectRef& o) {
    if (!o || !o->activeInHierarchy()) return;
    if (auto* b = o->getComponent<ui::Button>(); b && b->isInteractable()) b->click();
}

std::string keyOf(const std::string& actionId) {
    for (const controls::KeyAction& a : controls::keyActions())
        if (a.id == actionId) return controls::storedKey(a);
    return {};
}

}  // namespace

std::string DesktopHud::keysPrompt() {
    return "Click to start\n" + keyOf("left") + " / " + keyOf("right") + " strafe, Esc pauses";
}

void DesktopHud::bind(const scenes::PlayerHud& h) {
    touchControls_ = {h.leftStrafe, h.rightStrafe, h.joystick, h.jumpButton};
    startText_ = h.startText;
    secondsText_ = h.secondsText;
    speedText_ = h.speedText;
    pauseScreen_ = h.pauseScreen;
    deadScreen_ = h.deadScreen;
    finishScreen_ = h.finishScreen;
    pauseButton_ = h.pauseButton;
    resumeButton_ = h.resumeButton;
    labelled_ = {{h.respButton, "Respawn", "respawn"},        {h.nextButton, "Next map", "next"},
                 {h.finishRestartButton, "Again", "restart"}, {h.recordsButton, "Records", "records"},
                 {h.finishExitButton, "Menu", "menu"},        {h.exitButton, "Menu", "menu"},
                 {h.resumeButton, "Resume", "back"}};
}

void DesktopHud::showTouchControls(bool on) {
    if (shownState_ == (on ? 1 : 0)) return;
    shownState_ = on ? 1 : 0;
    for (const engine::ObjectRef& o : touchControls_)
        if (o) setGraphicsShown(*o, on);
}

// Escape: the pause opens over the run and closes again; the death and
// finish screens keep their own buttons.
void DesktopHud::backKey() {
    // A leaderboard opened from the finish screen ("Records") closes first.
    if (engine::GameObject* board = engine().find("LeaderboardScreen/leaderboardPanel")) {
        board->setActive(false);
        return;
    }
    if (shown(pauseScreen_)) {
        click(resumeButton_);
        return;
    }
    if (shown(deadScreen_) || shown(finishScreen_)) return;
    click(pauseButton_);
}

void DesktopHud::update() {
    const input::Input& in = input::get();
    if (in.backKeyDown() && !in.replaying()) backKey();

    const int clock = shown(finishScreen_) ? 0 : 1;
    if (clock != clockState_) {
        clockState_ = clock;
        for (const engine::ObjectRef& o : {secondsText_, speedText_})
            if (o) setGraphicsShown(*o, clock == 1);
    }

    const bool touch = in.usingTouch();
    showTouchControls(touch && !in.replaying());
    if (startText_)
        if (auto* t = startText_->getComponent<ui::Text>()) t->text = touch ? kTouchPrompt : keysPrompt();
    if (labelsSet_ && touch == touchLabels_) return;
    labelsSet_ = true;
    touchLabels_ = touch;
    for (const Labelled& l : labelled_) {
        if (!l.button) continue;
        ui::Text* label = labelOf(*l.button);
        if (!label) continue;
        if (touch)
            label->text = l.text;
        else
            label->text = l.actionId == "back" ? l.text + " (Esc)" : controls::withKey(l.text, l.actionId);
    }
}

}  // namespace run
