#include "run/raceController.h"

#include "core/Globals.h"
#include "multiplayer/RoomModel.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/rooms/NetworkIdentity.h"
#include "platform/rooms/RoomClient.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Rect.h"
#include "run/RunTexts.h"
#include "run/gameManager.h"
#include "run/BHopController.h"
#include "run/hud/obmanka.h"
#include "run/hud/obmanka2.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

constexpr float kResetDelay = 1.1f;       // seconds before a put-back or a result
// Seconds every peer collects finishes after the first one it hears before
// it announces a winner. A better finish can only be later than the first
// one heard by its delivery delay (sender -> server -> us) plus the two
// peers' clock errors, so the window covers the slowest room it must serve:
// 500 ms one way on each racer's link (1 s between two racers), 0.5 s of
// clock error from an uneven path, and one ENet retransmission (about a
// round trip and a half, 1.5-2 s at a 1 s round trip) for a lost packet.
constexpr float kResultGrace = 4.0f;
constexpr double kFreezeBelow = 5.0;      // seconds left when the racers freeze
constexpr double kStartShownBelow = 0.2;  // seconds left when the countdown reads "START"
constexpr double kLateBy = 1.0;           // a host this late for the start watches instead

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
// The countdown moves with the phase: large in the middle while frozen,
// small at the bottom while the racers may still move.
void placeCountdown(engine::ObjectRef& o, bool frozen) {
    engine::GameObject* g = o.get();
    if (!g) return;
    if (auto* rect = g->getComponent<ui::RectTransform>()) {
        if (frozen)
            rect->place({0.5f, 0.5f}, {0.0f, 0.0f}, {1600.0f, 240.0f});
        else
            rect->place({0.5f, 1.0f}, {0.0f, -60.0f}, {1000.0f, 80.0f});
    }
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
    // The displays run on real time: a racer waiting for its first touch
    // (paused) still sees the roster and the messages change.
    const float uiDt = e.time().unscaledDeltaTime();
    const bool host = isHost();

    show(raceUIs[kPlayerCountText], true);
    if (host && racebegan) show(raceUIs[kCountdownText], true);

    // Due once the viewer's display has been handed over, not before.
    if (Globals::isMP_SpectatorView && racestartedwinact > 0 && raceUIs[kNoticeText] && !shown(raceUIs[kNoticeText])) {
        if (gm && gm->startText) gm->startText->setActive(false);
        showMessage(raceUIs[kNoticeText], "Race started!");
        engine::log::info("race: a race is under way; \"Race started!\" shown to the viewer");
        racestartedwinact = 0;
    }

    if (client.inRoom() && raceUIs[kPlayerCountText]) {
        updtaeinfotimer += uiDt;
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
                notice->color.a = std::max(0.0f, notice->color.a - uiDt * animatespeed);
            else
                show(raceUIs[kNoticeText], false);
        }

    if (viewerLeavesIn_ >= 0.0f && Globals::isMP_SpectatorView) {
        viewerLeavesIn_ -= e.time().unscaledDeltaTime();
        if (viewerLeavesIn_ < 0.0f) {
            // Every finish of the race is in: back as a racer, which shows
            // the result once the scene has reloaded.
            Globals::raceresettime = kResetDelay;
            if (obmanka2* relay = e.findObjectOfType<obmanka2>(true)) {
                relay->changeMode();
            } else {
                Globals::isMP_SpectatorHost = true;
                Globals::isMP_SpectatorView = false;
                client.leaveRoom();
            }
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
        // The race just run has no new "val" yet (its winner's write is on
        // its way): its old clock would read as a start missed long ago.
        if (racetimer == ranFrom_) return;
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
    placeCountdown(raceUIs[kCountdownText], frozen);
    // "Touch to start" only while a touch starts something: not while frozen.
    if (gm && gm->startText) {
        const BHopController* player = gm->_controller.get();
        const bool waitsForTouch = !frozen && player && !player->isStarted && Globals::raceresettime <= 0.0f;
        show(gm->startText, waitsForTouch);
    }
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
    ranFrom_ = racetimer;
    if (gm) {
        gm->gameRestart();
        // The race runs on its own: no touch starts it.
        if (gm->startText) show(gm->startText, false);
    }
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
    engine::log::info("race: " + Globals::raceWName + " won in " + Globals::raceWTime);
    engine::log::info("race: announced \"" + message + "\"");
    ++tally.races;
    tally.winner = Globals::raceWName;
    // Paid here and only here, by the winner's own copy, once per result.
    if (thisWinner) {
        ++tally.won;
        if (WinnerBP > 0) {
            Globals::receivePoints(WinnerBP);
            tally.bpWon += WinnerBP;
        }
    }
    thisWinner = false;
    declaredName_.clear();
    declaredTime_.clear();
    Globals::raceresettime = -1.0f;
    // No new countdown reached us (a winner's write refused or lost): start
    // one, or the old clock would send us to watch a race long over.
    if (racetimer == ranFrom_ && rooms::client().inRoom()) restartWaitingPhase();
    if (engine().find(multiplayer::kLocalPlayerName) && gm) {
        gm->gameRestart();
        // The next countdown keeps the racer at the start until a touch.
        if (BHopController* player = gm->_controller.get()) player->holdAtStart();
    } else if (gm && gm->startText) {
        gm->startText->setActive(false);
    }
}

// --- Winner, put-back, result ------------------------------------------------------

void raceController::RaceWinnerSet(const std::string& winnername, const std::string& winnertime, int BP) {
    thisWinner = true;
    WinnerBP = BP;
    declaredName_ = winnername;
    declaredTime_ = winnertime;
    restartWaitingPhase();
    if (auto* identity = gameObject().getComponent<rooms::NetworkIdentity>())
        identity->rpc("RaceFinish", rooms::RpcTarget::All, {winnername, winnertime});
    else
        RaceFinish(winnername, winnertime);
}

bool raceController::finishBeats(const std::string& name, const std::string& time, const std::string& otherName,
                                 const std::string& otherTime) {
    const float mine = std::strtof(time.c_str(), nullptr);
    const float theirs = std::strtof(otherTime.c_str(), nullptr);
    if (mine != theirs) return mine < theirs;
    return name < otherName;
}

float raceController::resultGrace() {
    return kResultGrace;
}

void raceController::RaceFinish(const std::string& winnername, const std::string& winnertime) {
    // No racer announces at the first finish it hears: every peer collects
    // the finishes of the race for the same grace period, longer than any
    // delivery delay, and keeps the smallest time (then the smallest
    // nickname). Every peer thus hears every finish that could beat the
    // first one and announces the same winner; only that racer pays itself.
    if (Globals::raceresettime > 0.0f && !Globals::raceWName.empty()) {
        if (!finishBeats(winnername, winnertime, Globals::raceWName, Globals::raceWTime)) {
            engine::log::info("race: " + winnername + " finished in " + winnertime + ", after the winner");
            return;
        }
        Globals::raceWName = winnername;
        Globals::raceWTime = winnertime;
        thisWinner = !declaredName_.empty() && winnername == declaredName_ && winnertime == declaredTime_;
        engine::log::info("race: " + winnername + " finished in " + winnertime + ", ahead so far");
        return;
    }
    // A first finish opens a result only during a race: a racer's running
    // phase, or a viewer watching one. Anything else is a finish of a race
    // already announced, delivered late.
    const bool racing = Globals::isMP_SpectatorView || !racebegan;
    if (!racing) {
        engine::log::info("race: " + winnername + "'s finish in " + winnertime +
                          " came after the result; ignored");
        return;
    }
    Globals::raceWName = winnername;
    Globals::raceWTime = winnertime;
    Globals::raceresettime = 1.0f + kResultGrace;
    racebegan = true;
    thisWinner = !declaredName_.empty() && winnername == declaredName_ && winnertime == declaredTime_;
    engine::log::info("race: " + winnername + " finished in " + winnertime + "; waiting for the next race");
    // A viewer goes back as a racer once every finish is in.
    if (Globals::isMP_SpectatorView && viewerLeavesIn_ < 0.0f) viewerLeavesIn_ = kResultGrace;
}

void raceController::CheaterInform(int inftype) {
    // Finishing after another racer's win, while the result is being
    // collected, is no cheat: the result puts everyone back at the start.
    if (inftype != 0 && Globals::raceresettime > 0.0f) return;
    showMessage(raceUIs[kNoticeText], inftype != 0 ? "Wait for start!" : "Unreal time, try again!");
    localresettimer = kResetDelay;
}
