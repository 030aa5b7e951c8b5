#include "run/gameManager.h"

#include "core/Globals.h"
#include "core/MapCatalogue.h"
#include "core/PrefKeys.h"
#include "core/Settings.h"
#include "multiplayer/RoomModel.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/rooms/NetworkIdentity.h"
#include "platform/rooms/RoomClient.h"
#include "platform/services/ChatPanel.h"
#include "platform/services/Services.h"
#include "run/BHopController.h"
#include "run/PlayerResource.h"
#include "run/replay/FreshAttempt.h"
#include "run/triggers/soundTrigger.h"

#include <charconv>

namespace {

// There is no editor build; the editor's shortcut into online rooms is off.
constexpr bool kDevelopmentEditor = false;
bool signedIn() {
    return services::gameServices().isSignedIn();
}

}  // namespace

// --- Start ---------------------------------------------------------------------

void gameManager::start() {
    engine::Engine& e = engine();
    if (auto* splash = e.findIncludingInactive("gameCanvas/respSplash")) {
        respSplash = splash;
        splash->setActive(false);
    }
    // Read before any room is entered, because onJoinedRoom spawns the local object at this pose
    // and a respawn without a checkpoint returns to it.
    if (auto* p = player.get()) {
        playerStartPos = p->transform().position();
        playerStartRot = p->transform().rotation();
    }
    if (auto* canvas = e.findIncludingInactive("CanvasChat");
        canvas && prefs::store().getInt(core::keys::kEnableChat) == 1)
        chatManager = canvas->getComponent<services::ChatPanel>();
    // The configured ids step in only when all three are empty; one filled id keeps the whole set
    // as it is.
    if (chat_ids[0].empty() && chat_ids[1].empty() && chat_ids[2].empty())
        chat_ids = core::settings().chatIds;
    chatEnable();

    rooms::RoomClient& client = rooms::client();
    // Subscribed ahead of the room entry so that its notifications reach this manager.
    subscription_ = client.subscribe(*this);
    // A reload after a role switch: the scene before it already ran the room
    // entry (on the lobby notification), and that room is ours. Entered once
    // the screens below are bound, so that the viewer's loading panel is
    // hidden again rather than shown over the view for good.
    const bool enteredBefore = client.inRoom();
    // A join still under way counts too, so no second room request is made; its onJoinedRoom
    // arrives through the subscription.
    const bool entering = enteredBefore || client.state() == rooms::ClientState::Joining;
    if (!entering && ((!Globals::isOffline && signedIn()) || kDevelopmentEditor)) {
        client.setOfflineMode(false);
        roomEntry();
    } else if (!entering) {
        client.setOfflineMode(true);
        localRoom();
    }

    play_canvas = e.findIncludingInactive("gameCanvas");
    view_canvas = e.findIncludingInactive("viewCanvas");
    loading_panel = e.findIncludingInactive("viewCanvas/loading_panel");
    auto show = [](engine::ObjectRef& o, bool on) {
        if (o) o->setActive(on);
    };
    if (Globals::isOffline || Globals::isSpeedrun || Globals::isMP_SpectatorHost) {
        show(play_canvas, true);
        show(view_canvas, false);
    }
    // Must follow the block above: a speedrun viewer meets both conditions and has to end on the
    // view canvas.
    if (Globals::isMP_SpectatorView) {
        show(play_canvas, false);
        show(view_canvas, true);
        show(loading_panel, true);
    }
    // That room's join notification went to the scene before, so its handler is called by hand.
    if (enteredBefore) onJoinedRoom();
}

void gameManager::chatEnable() {
    if (!chatManager || !(signedIn() || kDevelopmentEditor)) return;
    // Racers share a channel named after their room; otherwise the players of one scene share its
    // name.
    const std::string channel = Globals::isRace ? Globals::raceRoomName : engine().scenes().active().name;
    const std::string& appId = Globals::isRace       ? chat_ids[2]
                               : Globals::isSpeedrun ? chat_ids[1]
                                                     : chat_ids[0];
    chatManager->enable(channel, appId);
}

void gameManager::chatDisable() {
    if (chatManager) chatManager->disable();
}

// --- Rooms ---------------------------------------------------------------------

void gameManager::roomEntry() {
    rooms::RoomClient& client = rooms::client();
    const std::string scene = engine().scenes().active().name;

    const auto role = multiplayer::roleOf(Globals::isOffline, Globals::isMP_SpectatorHost, Globals::isMP_SpectatorView);
    const auto kind = multiplayer::roomKindOf(role, Globals::isSpeedrun, Globals::isRace);
    const std::string password = Globals::isRace ? Globals::racePass : std::string();
    const rooms::RoomOptions options = multiplayer::onlineRoomOptions(
        multiplayer::mapText(kind, scene, Globals::raceMap), client.serverTime(), password);

    if (Globals::isOffline) {
        client.setOfflineMode(true);
        localRoom();
        return;
    }
    // Hosts and viewers alike enter the room of the mode.
    if (Globals::isMP_SpectatorHost || Globals::isMP_SpectatorView) {
        client.joinOrCreateRoom(multiplayer::roomNameFor(kind, scene, Globals::raceRoomName), options);
    }
}

void gameManager::localRoom() {
    rooms::RoomOptions options;  // open, visible, no player limit, no properties
    if (Globals::isOffline || (Globals::isSpeedrun && !Globals::isMP_SpectatorHost))
        rooms::client().createRoom(engine().scenes().active().name, options);
    if (Globals::isMP_SpectatorView) gameExit();  // a viewer cannot watch offline
}

void gameManager::onJoinedLobby() {
    if (engine().scenes().loadPending()) return;  // this scene is being left
    roomEntry();
}

void gameManager::onJoinedRoom() {
    rooms::RoomClient& client = rooms::client();
    client.setNickName(Globals::nickname);
    if (Globals::isOffline || Globals::isMP_SpectatorHost) {
        engine::GameObject* made = client.instantiate(run::kPlayerResource, playerStartPos, playerStartRot);
        if (!made) return;
        // findLocalPlayer searches for exactly this name, so both must use the same constant.
        made->setName(run::kLocalPlayerName);
        if (auto* bhop = made->getComponent<BHopController>()) {
            // Only the object created here gets the flag, its cameras and audio switched on, and
            // its body hidden.
            bhop->isLocal = true;
            for (engine::ObjectRef* part : {&bhop->playa_cam, &bhop->playa_cam2, &bhop->playa_audio})
                if (*part) (*part)->setActive(true);
            if (bhop->player_body) bhop->player_body->setActive(false);
        }
    } else if (Globals::isMP_SpectatorView) {
        engine::GameObject* made =
            client.instantiate(run::kSpectatorResource, playerStartPos, playerStartRot);
        if (made) made->setName(run::kLocalSpectatorName);
        if (loading_panel) loading_panel->setActive(false);
    }
}

// --- The local player -------------------------------------------------------------

void gameManager::update() {
    // The player may not exist for some frames while the room is being joined, so the search
    // repeats until isSet.
    if (!isSet) findLocalPlayer();
}

void gameManager::findLocalPlayer() {
    engine::GameObject* local = engine().find(run::kLocalPlayerName);
    if (!local) return;
    playerLocal = local;
    _controller = local->getComponent<BHopController>();
    if (Globals::inGame) {
        // A run carried over a scene reload resumes at its checkpoint, waiting
        // for the first touch again.
        Globals::inGame = false;
        Globals::Time = Globals::lastTime;
        lastrespID = Globals::lastRespawn;
        playerRespawn();
        engine().time().setTimeScale(engine::kPausedTimeScale);
        run::replay::markCarried(lastrespID, Globals::Time);
    } else {
        Globals::inGame = false;
        Globals::Time = 0.0f;
    }
    // Intended: the resumed run restarts from the start if the player dies
    // before reaching another checkpoint.
    lastrespID = 0;
    Globals::lastTime = 0.0f;
    Globals::lastRespawn = 0;
    isSet = true;
}

void gameManager::placePlayer(const engine::vec3& position, const engine::quat& rotation) {
    if (auto* p = playerLocal.get()) p->transform().setPositionAndRotation(position, rotation);
}

// --- Checkpoints ------------------------------------------------------------------

void gameManager::setRespawn(int resp, rooms::NetworkIdentity& ph_v) {
    // Copies owned by other clients do not count, and checkpoints only go up: after 3, touching 2
    // or 3 again changes nothing and shows no splash.
    if (!ph_v.isOwnedLocally() || resp <= lastrespID) return;
    lastrespID = resp;
    // From here a scene reload resumes the run at this checkpoint, with the clock as it stood on
    // arrival.
    Globals::inGame = true;
    Globals::lastTime = Globals::Time;
    Globals::lastRespawn = resp;
    startRoutine(checkpointSplash());
}

engine::Routine gameManager::checkpointSplash() {
    if (respSplash) respSplash->setActive(true);
    co_await engine::WaitSeconds{kSplashSeconds};
    if (respSplash) respSplash->setActive(false);
}

// Marks a run as begun from the start with a zero clock. With inGame set, a reload resumes it
// there; the player is not moved here.
void gameManager::resetRespawn() {
    lastrespID = 0;
    Globals::inGame = true;
    Globals::Time = 0.0f;
    Globals::lastTime = 0.0f;
    Globals::lastRespawn = 0;
}

// --- Respawn, restart, pause --------------------------------------------------------

void gameManager::playerRespawn() {
    Globals::Dead = false;
    Globals::Finish = false;
    if (chatManager) chatManager->close();
    const bool atCheckpoint = lastrespID > 0 && static_cast<std::size_t>(lastrespID) < respawn_point.size() &&
                              respawn_point[static_cast<std::size_t>(lastrespID)];
    if (lastrespID > 0 && !atCheckpoint)
        engine::log::warn("run: checkpoint " + std::to_string(lastrespID) +
                          " has no respawn point; respawning at the start");
    if (atCheckpoint) {
        const engine::Transform& t = respawn_point[static_cast<std::size_t>(lastrespID)]->transform();
        placePlayer(t.position(), t.rotation());  // the clock keeps its value
    } else {
        placePlayer(playerStartPos, playerStartRot);
        Globals::Time = 0.0f;
    }
    if (deadScreen) deadScreen->setActive(false);
    if (_controller) _controller->speed = _controller->defSpeed;
    engine().time().setTimeScale(1.0);
    if (!atCheckpoint) run::replay::markRestart();  // back at the start: a new attempt
}

void gameManager::gameRestart() {
    Globals::Dead = false;
    Globals::Finish = false;
    if (chatManager) chatManager->close();
    lastrespID = 0;
    placePlayer(playerStartPos, playerStartRot);
    Globals::Time = 0.0f;
    if (deadScreen) deadScreen->setActive(false);
    if (_controller) {
        _controller->speed = _controller->defSpeed;
        if (Globals::isSurfMode) _controller->SurfEnable(false);
    }
    engine().time().setTimeScale(1.0);
    for (soundTrigger* zone : engine().findObjectsOfType<soundTrigger>(true)) zone->isPlayed = false;
    run::replay::markRestart();
}

bool gameManager::beginFreshAttempt(int resumedCheckpoint, float resumedClock) {
    const engine::GameObject* point = nullptr;
    if (resumedCheckpoint > 0) {
        if (static_cast<std::size_t>(resumedCheckpoint) >= respawn_point.size()) return false;
        if (!(point = respawn_point[static_cast<std::size_t>(resumedCheckpoint)].get())) return false;
    }
    Globals::Dead = false;
    Globals::Finish = false;
    Globals::inGame = false;
    Globals::Time = point ? resumedClock : 0.0f;
    Globals::lastTime = 0.0f;
    Globals::lastRespawn = 0;
    lastrespID = 0;
    if (point)
        placePlayer(point->transform().position(), point->transform().rotation());
    else
        placePlayer(playerStartPos, playerStartRot);
    if (deadScreen) deadScreen->setActive(false);
    return true;
}

void gameManager::PauseOn() {
    if (chatManager) chatManager->open();
    engine().time().setTimeScale(engine::kPausedTimeScale);
}

void gameManager::PauseOff() {
    if (chatManager) chatManager->close();
    // Resuming before the first touch keeps the run waiting.
    const bool started = !(startText && startText->activeSelf());
    // While the start text still shows, time stays held; a viewer has no first touch to wait for,
    // so a viewer's time goes on regardless.
    if (started || Globals::isMP_SpectatorView) engine().time().setTimeScale(1.0);
}

// --- Leaving ---------------------------------------------------------------------

void gameManager::leaveFor(bool next) {
    // Back in the menu no run is finished either: a finish carried into
    // the next map would keep its finish line from ever counting.
    Globals::Dead = false;
    Globals::Finish = false;
    if (chatManager) {
        chatManager->close();
        chatDisable();
    }
    // findLocalPlayer in the next scene would take a true inGame for a run to resume, so the flag
    // and the stored values are cleared before the load.
    Globals::inGame = false;
    lastrespID = 0;
    Globals::lastTime = 0.0f;
    Globals::lastRespawn = 0;
    prefs::store().save();
    // The exit can come from a paused game, and the hold must not follow into the next scene.
    engine().time().setTimeScale(1.0);
    rooms::client().leaveRoom();
    if (!next) {
        engine().scenes().load(core::kMenuScene);
        return;
    }
    // Past the last map (and from a map outside the build list) the next one is the first.
    const int position = engine().scenes().active().buildIndex;
    // If the maps held positions 1 to 5, 4 would lead to 5, while 5, 0 and -1 would all lead to 1.
    const int target = position >= core::kLastMapPosition || position < core::kFirstMapPosition
                           ? core::kFirstMapPosition
                           : position + 1;
    engine().scenes().load(target);
}

void gameManager::gameExit() {
    leaveFor(false);
}
void gameManager::gameNext() {
    leaveFor(true);
}

void gameManager::openTerms() {
    services::browser().openUrl(core::settings().pages.termsUrl());
}
void gameManager::openPrivacy() {
    services::browser().openUrl(core::settings().pages.privacyUrl());
}
