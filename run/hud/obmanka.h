// Kept name: see docs/NAMES.md.
// The HUD relay of the player screen. The screen's controls call it; it
// forwards each call to the local player's controller or to the scene
// manager. As soon as "playa_local" exists it hands the controller its HUD
// elements and starts the run set-up. It also shows the change-mode control
// in spectator rooms, performs the host-to-viewer switch and returns to the
// menu when the room service's connection fails or is lost.
#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/rooms/RoomCallbacks.h"

#include <array>

namespace ui {
class Slider;
}
class BHopController;
class gameManager;

class obmanka : public engine::Component, public rooms::RoomCallbacks {
public:
    engine::Ref<BHopController> bhop_controller;
    bool isSet = false;

    // Handed to the controller (kept spelling: pauseSceen).
    engine::ObjectRef countFPS, startText, deadScreen, pauseSceen, finishScreen, respButton;
    engine::ObjectRef yourtimeUI, besttimeUI, rewardUI, wrUI, useButtons_panel, useJoystick_panel;
    std::array<engine::ObjectRef, 5> raceUIs;  // handed to the race controller
    engine::ObjectRef loading_panel;
    engine::Ref<gameManager> gm_Manager;
    engine::ObjectRef slash_btn, chMode_btn;
    // The cheat notice: shown by cheatInforming on an invalid finish.
    engine::ObjectRef cheatInf;  // kept spelling

    void start() override;
    void update() override;

    // Forwarded to the local player's controller.
    void openRecords();
    void AddTouch();
    void DropTouch();
    void lastTouch(int i);
    void leftStrafeOn();
    void rightStrafeOn();
    void leftStrafeOff();
    void rightStrafeOff();
    void joystickJump();
    void joystickNotJump();
    void resetGyro();
    void Slash();

    // Forwarded to the scene manager.
    void PauseOn();
    void PauseOff();
    void playerRespawn();
    void gameRestart();
    void gameExit();
    void gameNext();

    // Forwarded to the scene manager's local player controller.
    void SetSurfcoef(ui::Slider& slider);
    void SetGravity(ui::Slider& slider);
    void SetSensivity(ui::Slider& slider);  // kept spelling

    void changeMode();      // host -> viewer role switch
    void cheatInforming();  // kept spelling; the invalid-finish notice

    void onJoinedLobby() override;
    void onConnectionFailed(const std::string& reason) override;
    void onDisconnected(const std::string& reason) override;

private:
    template <class Fn>
    void toController(Fn fn);
    template <class Fn>
    void toManager(Fn fn);
    BHopController* managerController() const;

    rooms::Subscription subscription_;
};
