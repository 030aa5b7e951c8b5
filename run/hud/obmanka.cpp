/*
 * Waits in update() until the local player object has a controller, then passes it the HUD
 * references, sets isSet and calls SStart(). Later frames return at once. Calls from the controls
 * go through small helpers that drop the call while the target reference is empty, so a button
 * pressed before the hand-over does nothing. A role switch changes the flags in Globals and leaves
 * the room; the lobby callback then reloads the active scene, whose start() reads the new flags.
 */
#include "run/hud/obmanka.h"

#include "core/Globals.h"
#include "core/MapCatalogue.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/rooms/RoomClient.h"
#include "platform/ui/Slider.h"
#include "run/BHopController.h"
#include "run/PlayerResource.h"
#include "run/gameManager.h"
#include "run/hud/UiTuningSlider.h"
#include "run/PlayerAppearance.h"
#include "run/raceController.h"

template <class Fn>
void obmanka::toController(Fn fn) {
    if (auto* c = bhop_controller.get()) fn(*c);
}

template <class Fn>
void obmanka::toManager(Fn fn) {
    if (auto* m = gm_Manager.get()) fn(*m);
}

// Reaches the controller through the manager's own reference, not through bhop_controller, and
// returns null when either link is empty. The tuning sliders use this path.
BHopController* obmanka::managerController() const {
    auto* m = gm_Manager.get();
    return m ? m->_controller.get() : nullptr;
}

void obmanka::start() {
    if (loading_panel) loading_panel->setActive(true);
    gm_Manager = engine().findObjectOfType<gameManager>(true);
    // The role switch exists only in spectator rooms.
    const bool spectatorRoom =
        (Globals::isMP_SpectatorHost || Globals::isMP_SpectatorView) && !Globals::isRace;
    if (chMode_btn) chMode_btn->setActive(spectatorRoom);
    if (slash_btn) slash_btn->setActive(false);
    subscription_ = rooms::client().subscribe(*this);
}

void obmanka::update() {
    if (isSet) return;
    // The lookup repeats on each frame until it succeeds; the loading panel stays up meanwhile,
    // because it is hidden only after the hand-over below.
    if (engine::GameObject* local = engine().find(run::kLocalPlayerName))
        bhop_controller = local->getComponent<BHopController>();
    BHopController* c = bhop_controller.get();
    if (!c) return;

    // The race controller is optional: without one in the scene the rest of the hand-over still
    // goes ahead.
    if (auto* race = engine().findObjectOfType<raceController>(true)) race->raceUIs = raceUIs;
    c->countFPS = countFPS;
    c->startText = startText;
    c->deadScreen = deadScreen;
    c->pauseScreen = pauseSceen;
    c->finishScreen = finishScreen;
    c->respButton = respButton;
    c->yourtimeUI = yourtimeUI;
    c->besttimeUI = besttimeUI;
    c->rewardUI = rewardUI;
    c->wrUI = wrUI;
    c->useButtons_panel = useButtons_panel;
    c->useJoystick_panel = useJoystick_panel;
    c->hudRelay = this;
    // Set before SStart() so that the hand-over is not repeated. SStart() itself comes last, when
    // the controller already holds its HUD elements and its way back to this relay.
    isSet = true;
    if (loading_panel) loading_panel->setActive(false);
    c->SStart();
}

// --- Forwarding -------------------------------------------------------------------

void obmanka::openRecords() {
    toController([](BHopController& c) { c.openRecords(); });
}
void obmanka::AddTouch() {
    toController([](BHopController& c) { c.AddTouch(); });
}
void obmanka::DropTouch() {
    toController([](BHopController& c) { c.DropTouch(); });
}
void obmanka::lastTouch(int i) {
    toController([i](BHopController& c) { c.lastTouch(i); });
}
void obmanka::leftStrafeOn() {
    toController([](BHopController& c) { c.leftStrafeOn(); });
}
void obmanka::rightStrafeOn() {
    toController([](BHopController& c) { c.rightStrafeOn(); });
}
void obmanka::leftStrafeOff() {
    toController([](BHopController& c) { c.leftStrafeOff(); });
}
void obmanka::rightStrafeOff() {
    toController([](BHopController& c) { c.rightStrafeOff(); });
}
void obmanka::joystickJump() {
    toController([](BHopController& c) { c.joystickJump(); });
}
void obmanka::joystickNotJump() {
    toController([](BHopController& c) { c.joystickNotJump(); });
}
void obmanka::resetGyro() {
    toController([](BHopController& c) { c.resetGyro(); });
}
// The slash belongs to the player appearance work; the control stays hidden until then.
void obmanka::Slash() {
    // Needs both a controller and a PlayerAppearance on the controller's object; if either is
    // absent the call has no effect.
    if (BHopController* c = bhop_controller.get())
        if (auto* appearance = c->gameObject().getComponent<PlayerAppearance>()) appearance->Slash();
}

void obmanka::PauseOn() {
    toManager([](gameManager& m) { m.PauseOn(); });
}
void obmanka::PauseOff() {
    toManager([](gameManager& m) { m.PauseOff(); });
}
void obmanka::playerRespawn() {
    toManager([](gameManager& m) { m.playerRespawn(); });
}
void obmanka::gameRestart() {
    toManager([](gameManager& m) { m.gameRestart(); });
}
void obmanka::gameExit() {
    toManager([](gameManager& m) { m.gameExit(); });
}
void obmanka::gameNext() {
    toManager([](gameManager& m) { m.gameNext(); });
}

// The adapter lives on the stack for this one call, so the controller has to read the value and
// set the label before returning and must not keep a reference to it. The other two slider methods
// work the same way.
void obmanka::SetSurfcoef(ui::Slider& slider) {
    run::UiTuningSlider s(slider);
    if (auto* c = managerController()) c->SetSurfcoef(s);
}
void obmanka::SetGravity(ui::Slider& slider) {
    run::UiTuningSlider s(slider);
    if (auto* c = managerController()) c->SetGravity(s);
}
void obmanka::SetSensivity(ui::Slider& slider) {
    run::UiTuningSlider s(slider);
    if (auto* c = managerController()) c->SetSensivity(s);
}

// --- Own operations -----------------------------------------------------------------

void obmanka::changeMode() {
    // The flags must change before the room is left: the reloaded scene picks its role from them.
    Globals::isMP_SpectatorHost = false;
    Globals::isMP_SpectatorView = true;
    rooms::client().leaveRoom();  // the lobby notification then reloads the scene
}

void obmanka::cheatInforming() {
    if (cheatInf) cheatInf->setActive(true);
}

void obmanka::onJoinedLobby() {
    // Exit and next map leave the room and load their scene at once; their
    // lobby notification arrives while that load is pending and must not
    // turn it into a reload.
    if (engine().scenes().loadPending()) return;
    // Loading the active scene by its own name restarts it under the current role flags.
    const std::string scene = engine().scenes().active().name;
    engine().scenes().load(scene);
}

void obmanka::onConnectionFailed(const std::string& reason) {
    engine::log::warn("rooms: connecting failed (" + reason + "); back to the menu");
    // Unlike onJoinedLobby(), this does not give way to a pending load: without a connection the
    // menu is requested in any case.
    engine().scenes().load(core::kMenuScene);
}

void obmanka::onDisconnected(const std::string& reason) {
    engine::log::warn("rooms: connection lost (" + reason + "); back to the menu");
    engine().scenes().load(core::kMenuScene);
}
