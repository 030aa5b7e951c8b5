#include "run/raceController.h"
#include "run/replay/FreshAttempt.h"

#include "core/Globals.h"
#include "multiplayer/RoomModel.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/rooms/NetworkIdentity.h"
#include "platform/rooms/RoomClient.h"
#include "platform/ui/Graphic.h"
#include "run/RunTexts.h"
#include "run/gameManager.h"
#include "run/hud/obmanka.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

constexpr float kResetDelay = 1.1f;       // seconds before a put-back or a result
constexpr double kFreezeBelow = 5.0;      // seconds left when the racers freeze
constexpr double kStartShownBelow = 0.2;  // seconds left when the countdown reads "START"
constexpr double kLateBy = 1.0;           // a host this late for the start watches instead
constexpr float kViewerLeaveDelay = 0.5f;  // real seconds a viewer waits for a better finish

ui::Text* textOf(const engine::ObjectRef& o) {
    engine::GameObject* g = o.get();
    return g ? g->getComponent<ui::Text>() : nullptr;
}
bool shown(const engine::ObjectRef& o) {
    const engine::GameObject* g = o.get();
    return g && g->activeSelf();
}
void show(engine::ObjectRef& o, bool on) {
    if (engine::GameObject* g = o.get(); g && g->activeSelf() != on) g->setActive(on);
}
void setText(engine::ObjectRef& o, const std::string& text) {
    if (ui::Text* t = textOf(o)) t->text = text;
}
// The message at full opacity.
void showMessage(engine::ObjectRef& o, const std::string& text) {
    show(o, true);
    if (ui::Text* t = textOf(o)) {
        t->text = text;
        t->color.a = 1.0f;
    }
}
std::string wholeSecondsUp(double seconds) {
    return std::to_string(static_cast<long long>(std::ceil(seconds)));
}
void addFirstOrLast(std::vector<std::string>& list, const std::string& nickname, bool local) {
    if (local)
        list.insert(list.begin(), nickname);
    else
        list.push_back(nickname);
}
void removeFirst(std::vector<std::string>& list, const std::string& nickname) {
    if (auto it = std::find(list.begin(), list.end(), nickname); it != list.end()) list.erase(it);
}
std::size_t lineCount(const std::string& text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

}  // namespace

void raceController::start() {
    gm = engine().findObjectOfType<gameManager>(true);
    racebegan = Globals::isRace;
    if (Globals::isRace && Globals::isMP_SpectatorView) engine().time().setTimeScale(1.0);
    if (auto* identity = gameObject().getComponent<rooms::NetworkIdentity>())
        identity->registerRpc("RaceFinish", [this](const rooms::RpcCall& call) {
            RaceFinish(call.args.stringAt(0), call.args.stringAt(1));
        });
    subscription_ = rooms::client().subscribe(*this);
    if (rooms::client().inRoom()) onJoinedRoom();
}

bool raceController::isHost() const {
    return Globals::isMP_SpectatorHost;
}

// --- Room properties --------------------------------------------------------------

void raceController::onJoinedRoom() {
    if (const rooms::RoomInfo* room = rooms::client().currentRoom()) onRoomPropertiesUpdate(room->customProperties);
}

void raceController::onRoomPropertiesUpdate(const rooms::Properties& changed) {
    auto val = changed.find(multiplayer::kValProperty);
    if (val == changed.end()) return;
    if (auto seconds = multiplayer::parseVal(val->second)) racetimer = *seconds;
}

void raceController::restartWaitingPhase() {
    rooms::RoomClient& client = rooms::client();
    racetimer = client.serverTime();
    rooms::Properties changed{{multiplayer::kValProperty, multiplayer::formatVal(racetimer)}};
    if (const rooms::RoomInfo* room = client.currentRoom())
        if (auto map = room->customProperties.find(multiplayer::kMapProperty); map != room->customProperties.end())
            changed[multiplayer::kMapProperty] = map->second;
    client.setCustomProperties(changed);
}

// --- Roster --------------------------------------------------------------------

void raceController::playerArrived(const std::string& nickname, bool local) {
    removeFirst(curspectators, nickname);
    addFirstOrLast(curplayers, nickname, local);
}
void raceController::spectatorArrived(const std::string& nickname, bool local) {
    removeFirst(curplayers, nickname);
    addFirstOrLast(curspectators, nickname, local);
}
void raceController::playerLeft(const std::string& nickname) {
    removeFirst(curplayers, nickname);
}
void raceController::spectatorLeft(const std::string& nickname) {
    removeFirst(curspectators, nickname);
}

std::string raceController::rosterText() const {
    std::string text;
    // Our own entry is the first one while our player object exists.
    const bool ownFirst = !curplayers.empty() && engine().find(multiplayer::kLocalPlayerName) &&
                          curplayers.front() == rooms::client().nickName();
    for (std::size_t i = 0; i < curplayers.size(); ++i)
        text += curplayers[i] + (i == 0 && ownFirst ? " (you)" : "") + "\n";
    for (const std::string& viewer : curspectators) text += viewer + " (spectator)\n";
    return text;
}

// --- Every frame -------------------------------------------------------------------

void raceController::update() {
    if (!Globals::isRace) return;
    engine::Engine& e = engine();
    rooms::RoomClient& client = rooms::client();
    const float dt = e.time().deltaTime();
    const bool host = isHost();

    show(raceUIs[kPlayerCountText], true);
    if (host && racebegan) show(raceUIs[kCountdownText], true);

    if (Globals::isMP_SpectatorView && racestartedwinact > 0 && !shown(raceUIs[kNoticeText])) {
        if (gm && gm->startText) gm->startText->setActive(false);
        showMessage(raceUIs[kNoticeText], "Race started!");
        racestartedwinact = 0;
    }

    if (client.inRoom() && raceUIs[kPlayerCountText]) {
        updtaeinfotimer += dt;
        if (updtaeinfotimer > 1.0f) {
            const std::size_t count = curplayers.size() + curspectators.size();
            setText(raceUIs[kPlayerCountText], "Players: " + std::to_string(count));
            if (ui::Text* roster = textOf(raceUIs[kRosterText]); roster && lineCount(roster->text) != count)
                roster->text = rosterText();
            if (count > 0) updtaeinfotimer = 0.0f;
        }
    }

    if (host && localresettimer > 0.0f) {
        localresettimer -= dt;
        if (localresettimer < 1.0f) {
            if (gm) gm->gameRestart();
            localresettimer = -1.0f;
        }
    }

    if (host && Globals::raceresettime > 0.0f && raceUIs[kCountdownText]) {
        e.time().setTimeScale(1.0);
        Globals::raceresettime -= dt;
        if (Globals::raceresettime < 1.0f) announceResult();
    }

    if (shown(raceUIs[kNoticeText]))
        if (ui::Text* notice = textOf(raceUIs[kNoticeText])) {
            if (notice->color.a > 0.0f)
                notice->color.a = std::max(0.0f, notice->color.a - dt * animatespeed);
            else
                show(raceUIs[kNoticeText], false);
        }

    if (viewerLeavesIn_ >= 0.0f && Globals::isMP_SpectatorView) {
        viewerLeavesIn_ -= e.time().unscaledDeltaTime();
        if (viewerLeavesIn_ < 0.0f) {
            Globals::isMP_SpectatorHost = true;
            Globals::isMP_SpectatorView = false;
            client.leaveRoom();
        }
    }

    if (!host) return;
    if (racebegan) {
        racingtimemain = 0.0f;
        if (!client.inRoom()) return;
        const double now = client.serverTime();
        racetimer2 = now - racetimer;
        const double remaining = maxtime - racetimer2;
        const bool others = client.playerCount() > 1;
        if (raceUIs[kCountdownText]) {
            const bool frozen = remaining < kFreezeBelow && others;
            RaceReady(frozen);
            if (frozen)
                setText(raceUIs[kCountdownText], remaining < kStartShownBelow ? "START" : wholeSecondsUp(remaining));
            else
                setText(raceUIs[kCountdownText], "Race starts in: " + wholeSecondsUp(remaining));
        }
        if (racetimer2 > maxtime) {
            if (racetimer2 > maxtime + kLateBy) {
                engine::log::info("race: arrived after the start; watching this race");
                if (obmanka* relay = e.findObjectOfType<obmanka>(true)) {
                    relay->changeMode();
                } else {
                    Globals::isMP_SpectatorHost = false;
                    Globals::isMP_SpectatorView = true;
                    client.leaveRoom();
                }
            } else if (others) {
                RaceBegin();
            } else {
                restartWaitingPhase();
            }
        }
        return;
    }
    if (curplayers.size() == 1) RaceWinnerSet(curplayers.front(), run::secondsText(Globals::Time), -1);
    racingtimemain = static_cast<float>(client.serverTime() - racetimer - maxtime);
}

void raceController::RaceReady(bool frozen) {
    engine::Time& time = engine().time();
    ui::Text* countdown = textOf(raceUIs[kCountdownText]);
    if (frozen) {
        if (gm && gm->deadScreen) show(gm->deadScreen, false);
        show(raceUIs[kWaitingElement], false);
        show(raceUIs[kNoticeText], false);
        if (engine::GameObject* local = engine().find(multiplayer::kLocalPlayerName); local && gm)
            local->transform().setPositionAndRotation(gm->playerStartPos, gm->playerStartRot);
        if (countdown) {
            countdown->align = ui::TextAlign::Center;
            countdown->fontSize = kFrozenFontSize;
        }
        if (time.timeScale() > 0.0) {
            time.setTimeScale(0.0);
            engine::log::info("race: frozen at the start");
        }
    } else {
        if (time.timeScale() == 0.0) time.setTimeScale(1.0);
        if (countdown) {
            countdown->align = ui::TextAlign::Center;
            countdown->fontSize = kCountdownFontSize;
        }
    }
}

void raceController::RaceBegin() {
    racebegan = false;
    thisWinner = false;
    show(raceUIs[kCountdownText], false);
    show(raceUIs[kNoticeText], false);
    show(raceUIs[kWaitingElement], false);
    run::replay::markRaceStart();
    if (gm) gm->gameRestart();
    engine::log::info("race: the race begins (val " + multiplayer::formatVal(racetimer) + ")");
}

void raceController::announceResult() {
    show(raceUIs[kCountdownText], true);
    std::string message;
    if (thisWinner)
        message = WinnerBP < 1 ? "You win!\nEveryone left the map."
                               : "You win!!!\nTime: " + Globals::raceWTime + "\nYou earned: " +
                                     std::to_string(WinnerBP) + " BP";
    else
        message = Globals::raceWName + " wins!!!\nTime: " + Globals::raceWTime;
    showMessage(raceUIs[kNoticeText], message);
    engine::log::info("race: announced \"" + message + "\"");
    if (thisWinner) {
        ++tally.won;
        if (WinnerBP > 0) {
            Globals::receivePoints(WinnerBP);
            tally.bpWon += WinnerBP;
        }
    }
    declaredName_.clear();
    declaredTime_.clear();
    if (gm && gm->startText) gm->startText->setActive(false);
    if (engine().find(multiplayer::kLocalPlayerName) && gm) gm->gameRestart();
    Globals::raceresettime = -1.0f;
}

// --- Winner, put-back, result ------------------------------------------------------

void raceController::RaceWinnerSet(const std::string& winnername, const std::string& winnertime, int BP) {
    thisWinner = true;
    WinnerBP = BP;
    declaredName_ = winnername;
    declaredTime_ = winnertime;
    // The finish goes first: the room service lets a racer restart the
    // countdown ("val") only after its own finish.
    if (auto* identity = gameObject().getComponent<rooms::NetworkIdentity>())
        identity->rpc("RaceFinish", rooms::RpcTarget::All, {winnername, winnertime});
    else
        RaceFinish(winnername, winnertime);
    restartWaitingPhase();
}

bool raceController::finishBeats(const std::string& name, const std::string& time, const std::string& otherName,
                                 const std::string& otherTime) {
    const float mine = std::strtof(time.c_str(), nullptr);
    const float theirs = std::strtof(otherTime.c_str(), nullptr);
    if (mine != theirs) return mine < theirs;
    return name < otherName;
}

void raceController::RaceFinish(const std::string& winnername, const std::string& winnertime) {
    // Two racers can both finish before either hears of the other: while the
    // result is still due, every peer keeps the better time (then the
    // smaller nickname), so all of them agree on one winner and only that
    // one is paid when the result is announced.
    const bool sameRace = Globals::raceresettime > 0.0f && !Globals::raceWName.empty();
    if (sameRace && !finishBeats(winnername, winnertime, Globals::raceWName, Globals::raceWTime)) {
        engine::log::info("race: " + winnername + " finished in " + winnertime + ", after the winner");
        return;
    }
    Globals::raceWName = winnername;
    Globals::raceWTime = winnertime;
    Globals::raceresettime = kResetDelay;
    racebegan = true;
    thisWinner = !declaredName_.empty() && winnername == declaredName_ && winnertime == declaredTime_;
    engine::log::info("race: " + winnername + " won in " + winnertime + "; waiting for the next race");
    if (!sameRace) ++tally.races;
    tally.winner = winnername;
    // A viewer goes back as a racer, a moment later so that a better finish
    // of the same race still reaches it; the result is announced once the
    // scene has reloaded.
    if (Globals::isMP_SpectatorView && viewerLeavesIn_ < 0.0f) viewerLeavesIn_ = kViewerLeaveDelay;
}

void raceController::CheaterInform(int inftype) {
    showMessage(raceUIs[kNoticeText], inftype != 0 ? "Wait for start!" : "Unreal time, try again!");
    localresettimer = kResetDelay;
}
