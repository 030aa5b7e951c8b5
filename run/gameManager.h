// Kept name: see docs/NAMES.md.
// The scene manager of a map scene ("GameManager"). It enters the room of
// the mode (or a local room for solo play), creates the local networked
// object, shows the screen of the role, binds the in-map chat, finds the
// local player (resuming a carried-over run at its checkpoint) and owns the
// operations behind the HUD: pause, respawn, restart, exit, next map and
// checkpoints.
#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/engine/Ref.h"
#include "platform/rooms/RoomCallbacks.h"

#include <array>
#include <string>
#include <vector>

namespace rooms {
class NetworkIdentity;
}
namespace services {
class ChatPanel;
}
class BHopController;

class gameManager : public engine::Component, public rooms::RoomCallbacks {
public:
    static constexpr int kOnlineRoomMaxPlayers = 100;
    static constexpr float kSplashSeconds = 1.0f;  // checkpoint splash, scaled time

    engine::Ref<BHopController> _controller;
    std::array<std::string, 3> chat_ids;  // 0 classic, 1 speedrun (and surf), 2 race
    engine::ObjectRef player;             // the placeholder: spawn and start position
    engine::ObjectRef playerLocal;
    engine::vec3 playerStartPos{0.0f};
    engine::quat playerStartRot{1.0f, 0.0f, 0.0f, 0.0f};
    std::vector<engine::ObjectRef> respawn_point;  // element n: checkpoint n (0 unused)
    int lastrespID = 0;
    engine::ObjectRef startText, deadScreen, respSplash;
    engine::Ref<services::ChatPanel> chatManager;
    engine::ObjectRef play_canvas, view_canvas, loading_panel;
    bool isSet = false;

    void start() override;
    void update() override;

    void PauseOn();
    void PauseOff();
    void playerRespawn();
    void gameRestart();
    void gameExit();
    void gameNext();
    void setRespawn(int resp, rooms::NetworkIdentity& ph_v);
    void resetRespawn();
    // The scene's part of a fresh attempt (run/replay/FreshAttempt): the
    // player at the start with the clock at 0, or resumed at a checkpoint's
    // respawn point with a carried clock; no checkpoint kept. False: there
    // is no such respawn point.
    bool beginFreshAttempt(int resumedCheckpoint = 0, float resumedClock = 0.0f);
    void chatEnable();
    void chatDisable();
    void openTerms();
    void openPrivacy();

    // Room notifications.
    void onJoinedLobby() override;
    void onJoinedRoom() override;

private:
    void roomEntry();
    void localRoom();
    void findLocalPlayer();
    void placePlayer(const engine::vec3& position, const engine::quat& rotation);
    void leaveFor(bool next);
    engine::Routine checkpointSplash();

    rooms::Subscription subscription_;
};
