// What the map scene builder made, handed to the attach hooks: the objects
// the game components are bound to, by role, so that game code can find
// them without searching by name.
#pragma once

#include "platform/engine/Ref.h"
#include "scenes/MapData.h"

#include <array>
#include <vector>

namespace scenes {

using engine::ObjectRef;

// The player screen (under "gameCanvas") and the scene texts.
struct PlayerHud {
    ObjectRef hitSplash, respSplash, loadingPanel;
    ObjectRef startText, deadScreen, respButton, pauseScreen, finishScreen;
    ObjectRef yourTime, bestTime, reward, worldRecord;
    ObjectRef buttonsPanel, joystickPanel;  // useButtons_panel, useJoystick_panel
    ObjectRef leftStrafe, rightStrafe, joystick, jumpButton;
    ObjectRef pauseButton, resumeButton, restartButton, exitButton;
    ObjectRef finishRestartButton, finishExitButton, nextButton, recordsButton;
    ObjectRef changeModeButton, slashButton;
    ObjectRef fpsCounter, fpsText;  // countFPS panel and its text
    ObjectRef surfCoefSlider, gravitySlider, sensitivitySlider;
    std::array<ObjectRef, 5> raceTexts;
    ObjectRef cheatNotice;
    ObjectRef secondsText, speedText;  // "SecondsText", "SpeedText"
};

// The viewer screen (under "viewCanvas").
struct ViewerHud {
    ObjectRef loadingPanel;  // "viewCanvas/loading_panel"
    ObjectRef viewerCount, viewerNames;  // "viewCanvas/hostViewers", "viewCanvas/hostVList"
    ObjectRef restartButton, exitButton, changeModeButton;
    ObjectRef nextTargetButton, changeViewButton, targetText;
    std::array<ObjectRef, 5> raceTexts;  // obmanka2.raseUIs
    ObjectRef secondsText, speedText;  // "viewCanvas/SecondsText", "viewCanvas/SpeedText": the host's
};

struct MapScene {
    const MapData* data = nullptr;  // valid while the hooks run

    ObjectRef player;  // the placeholder "player"
    // Element n is checkpoint n's respawn point; element 0 is empty.
    std::vector<ObjectRef> respawnPoints;

    ObjectRef gameCanvas, viewCanvas, canvasChat, hudTexts;
    ObjectRef sceneManager, playerRelay, viewerRelay, raceController, configReader;
    PlayerHud hud;
    ViewerHud viewer;

    std::vector<ObjectRef> geometry;      // one per collider, in file order
    std::vector<ObjectRef> checkpoints;   // in file order
    std::vector<ObjectRef> lifts, announcers, teleporters, teleportDestinations, spinners, billboards;
};

}  // namespace scenes
