#include "run/raceController.h"
#include "run/replay/FreshAttempt.h"

#include "core/Globals.h"
#include "multiplayer/RaceRules.h"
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
constexpr char kRaceReport[] = "RaceReport";
// The longest a peer waits for every racer's word on a race (its finish, or
// "RaceReport": it had not finished when it heard of another's) before it
// announces what it has. Reliable delivery brings every word or drops its
// sender, who then leaves the roster; ENet gives up on an unanswered packet
// after 10 s on each of the two hops (racer -> server -> us), so 20 s only
// bounds a peer that hangs, and still ends before the next race's
// countdown (30 s from the first finish) freezes the racers.
constexpr float kResultWait = 20.0f;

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
    if (auto* identity = gameObject().getComponent<rooms::NetworkIdentity>()) {
        identity->registerRpc("RaceFinish", [this](const rooms::RpcCall& call) {
            RaceFinish(call.args.stringAt(0), call.args.stringAt(1));
        });
        identity->registerRpc(kRaceReport, [this](const rooms::RpcCall& call) { RaceReport(call.args.stringAt(0)); });
    }
    subscription_ = rooms::client().subscribe(*this);
    if (rooms::client().inRoom()) onJoinedRoom();
}

multiplayer::race::RaceClock raceController::raceClock() const {
    return {racetimer, maxtime, ranFrom_};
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
    // An update may carry other keys only. With the stamp absent or unreadable, racetimer keeps
    // its previous value.
    if (val == changed.end()) return;
    if (auto seconds = multiplayer::parseVal(val->second)) racetimer = *seconds;
}

void raceController::restartWaitingPhase() {
    rooms::RoomClient& client = rooms::client();
    // The local copy is set at once, so this peer's countdown starts from the full maxtime without
    // waiting for the property update to come back.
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
    // A racer whose player reaches us only after the start (late on a slow
    // link) runs this race too: its word is awaited like everyone's. Not
    // once the result is being collected: a player arriving then waits for
    // the next race and has no word on this one.
    if (!racers_.empty() && !collecting_ && std::find(racers_.begin(), racers_.end(), nickname) == racers_.end())
        racers_.push_back(nickname);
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
    // Each entry ends in a newline, which update() relies on when it compares the line count with
    // the number of entries. Two racers and a viewer give "ana (you)", "bob" and "cid (spectator)"
    // on three lines.
    for (std::size_t i = 0; i < curplayers.size(); ++i)
        text += curplayers[i] + (i == 0 && ownFirst ? " (you)" : "") + "\n";
    for (const std::string& viewer : curspectators) text += viewer + " (spectator)\n";
    return text;
}

// --- Every frame -------------------------------------------------------------------

void raceController::update() {
    if (!Globals::isRace) return;
    const engine::Time& time = engine().time();
    // The displays run on real time: a racer waiting for its first touch
    // (paused) still sees the roster and the messages change.
    const float dt = time.deltaTime(), uiDt = time.unscaledDeltaTime();
    const bool host = isHost();
    showRoster(uiDt, host);
    collectResult(dt, uiDt, host);
    fadeNotice(uiDt);
    if (!host) return;
    if (racebegan)
        waitForStart();
    else
        runRace();
}

void raceController::showRoster(float uiDt, bool host) {
    show(raceUIs[kPlayerCountText], true);
    if (host && racebegan) show(raceUIs[kCountdownText], true);

    // Due once the viewer's display has been handed over, not before.
    if (Globals::isMP_SpectatorView && racestartedwinact > 0 && raceUIs[kNoticeText] && !shown(raceUIs[kNoticeText])) {
        if (gm && gm->startText) gm->startText->setActive(false);
        showMessage(raceUIs[kNoticeText], "Race started!");
        engine::log::info("race: a race is under way; \"Race started!\" shown to the viewer");
        racestartedwinact = 0;
    }

    if (rooms::client().inRoom() && raceUIs[kPlayerCountText]) {
        updtaeinfotimer += uiDt;
        if (updtaeinfotimer > 1.0f) {
            const std::size_t count = curplayers.size() + curspectators.size();
            setText(raceUIs[kPlayerCountText], "Players: " + std::to_string(count));
            if (ui::Text* roster = textOf(raceUIs[kRosterText]); roster && lineCount(roster->text) != count)
                roster->text = rosterText();
            if (count > 0) updtaeinfotimer = 0.0f;
        }
    }
}

void raceController::collectResult(float dt, float uiDt, bool host) {
    if (host && localresettimer > 0.0f) {
        localresettimer -= dt;
        if (localresettimer < 1.0f) {
            if (gm) gm->gameRestart();
            localresettimer = -1.0f;
        }
    }

    if (collecting_) {
        resultWait_ -= uiDt;
        Globals::raceresettime = 1.0f + std::max(resultWait_, 0.1f);  // the result is still to come
        if (everyWordIn() || resultWait_ <= 0.0f) resultComplete();
    }

    if (host && !collecting_ && Globals::raceresettime > 0.0f && raceUIs[kCountdownText]) {
        engine().time().setTimeScale(1.0);
        Globals::raceresettime -= dt;
        if (Globals::raceresettime < 1.0f) announceResult();
    }
}

void raceController::fadeNotice(float uiDt) {
    if (!shown(raceUIs[kNoticeText])) return;
    if (ui::Text* notice = textOf(raceUIs[kNoticeText])) {
        if (notice->color.a > 0.0f)
            notice->color.a = std::max(0.0f, notice->color.a - uiDt * animatespeed);
        else
            show(raceUIs[kNoticeText], false);
    }
}

void raceController::waitForStart() {
    namespace race = multiplayer::race;
    rooms::RoomClient& client = rooms::client();
    const race::RaceClock clock = raceClock();
    racingtimemain = 0.0f;
    if (!client.inRoom()) return;
    const double now = client.serverTime();
    racetimer2 = race::secondsSinceVal(clock, now);
    const bool others = client.playerCount() > 1;
    if (race::awaitingNewVal(clock)) return;
    if (raceUIs[kCountdownText]) {
        const double remaining = race::secondsToStart(clock, now);
        const bool frozen = race::frozen(remaining, others);
        RaceReady(frozen);
        setText(raceUIs[kCountdownText], race::countdownText(remaining, frozen));
    }
    switch (race::startCall(clock, now, others)) {
        case race::StartCall::Wait: break;
        case race::StartCall::Begin: RaceBegin(); break;
        case race::StartCall::Restart: restartWaitingPhase(); break;
        case race::StartCall::Watch:
            engine::log::info("race: arrived after the start; watching this race");
            if (obmanka* relay = engine().findObjectOfType<obmanka>(true)) {
                relay->changeMode();
            } else {
                Globals::isMP_SpectatorHost = false;
                Globals::isMP_SpectatorView = true;
                client.leaveRoom();
            }
            break;
    }
}

void raceController::runRace() {
    if (curplayers.size() == 1) RaceWinnerSet(curplayers.front(), run::secondsText(Globals::Time), -1);
    // After a lone racer's win above, the clock of the new waiting phase.
    racingtimemain = multiplayer::race::runningSeconds(raceClock(), rooms::client().serverTime());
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
    run::replay::markRaceStart();
    ranFrom_ = racetimer;
    racers_ = curplayers;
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
    // The finish goes first: the room service lets a racer restart the
    // countdown ("val") only after its own finish.
    if (auto* identity = gameObject().getComponent<rooms::NetworkIdentity>())
        identity->rpc("RaceFinish", rooms::RpcTarget::All, {winnername, winnertime});
    else
        RaceFinish(winnername, winnertime);
    restartWaitingPhase();
}

// Times are compared as numbers, so "9.50" beats "10.20", which a text comparison would reverse.
// The same time and name give false, so a repeated finish does not replace the recorded one.
bool raceController::finishBeats(const std::string& name, const std::string& time, const std::string& otherName,
                                 const std::string& otherTime) {
    const float mine = std::strtof(time.c_str(), nullptr);
    const float theirs = std::strtof(otherTime.c_str(), nullptr);
    if (mine != theirs) return mine < theirs;
    return name < otherName;
}

float raceController::resultWait() {
    return kResultWait;
}

std::string raceController::ownNickname() const {
    return rooms::client().nickName().empty() ? Globals::nickname : rooms::client().nickName();
}

bool raceController::everyWordIn() const {
    // Racers who left have nothing more to say.
    for (const std::string& racer : racers_)
        if (std::find(curplayers.begin(), curplayers.end(), racer) != curplayers.end() &&
            std::find(reported_.begin(), reported_.end(), racer) == reported_.end())
            return false;
    return true;
}

// A first word on a race (a finish, or a racer's report that it had not
// finished) opens its result, but only during a race: a racer's running
// phase, or a viewer watching one. Anything else is a word on a race
// already announced, delivered late.
bool raceController::openResult(const std::string& from) {
    if (collecting_) return true;
    if (!(Globals::isMP_SpectatorView || !racebegan)) {
        engine::log::info("race: " + from + "'s word came after the result; ignored");
        return false;
    }
    collecting_ = true;
    resultWait_ = kResultWait;
    Globals::raceWName.clear();
    Globals::raceWTime.clear();
    Globals::raceresettime = 1.0f + kResultWait;
    racebegan = true;
    if (racers_.empty()) racers_ = curplayers;  // a viewer, or a race joined mid-way
    reported_.clear();
    // Our own word: a racer that has not declared a finish says so once.
    if (!Globals::isMP_SpectatorView && declaredName_.empty()) {
        if (auto* identity = gameObject().getComponent<rooms::NetworkIdentity>())
            identity->rpc(kRaceReport, rooms::RpcTarget::All, {ownNickname()});
        else
            RaceReport(ownNickname());
    }
    return true;
}

void raceController::heardFrom(const std::string& racer) {
    if (std::find(reported_.begin(), reported_.end(), racer) == reported_.end()) reported_.push_back(racer);
}

void raceController::RaceReport(const std::string& racer) {
    if (!openResult(racer)) return;
    heardFrom(racer);
}

void raceController::RaceFinish(const std::string& winnername, const std::string& winnertime) {
    // No peer announces at the first finish it hears: it waits for every
    // racer's word on the race (each racer sends exactly one: its finish, or
    // that it had not finished when it heard of another), then announces the
    // smallest time (then the smallest nickname). Every peer decides on the
    // same words, so all announce the same winner; only that one pays itself.
    if (!openResult(winnername)) return;
    heardFrom(winnername);
    if (!Globals::raceWName.empty() && !finishBeats(winnername, winnertime, Globals::raceWName, Globals::raceWTime)) {
        engine::log::info("race: " + winnername + " finished in " + winnertime + ", after the best so far");
        return;
    }
    Globals::raceWName = winnername;
    Globals::raceWTime = winnertime;
    thisWinner = !declaredName_.empty() && winnername == declaredName_ && winnertime == declaredTime_;
    engine::log::info("race: " + winnername + " finished in " + winnertime + ", the best so far; waiting for the next race");
}

void raceController::resultComplete() {
    collecting_ = false;
    racers_.clear();
    engine::log::info("race: " + std::to_string(reported_.size()) + " racer(s) had their word" +
                      (resultWait_ <= 0.0f ? " when the wait ran out" : ""));
    if (Globals::raceWName.empty()) {  // reports only, nobody's finish reached us
        Globals::raceresettime = -1.0f;
        return;
    }
    if (Globals::isMP_SpectatorView) {
        // Back as a racer, which shows the result once the scene has reloaded.
        Globals::raceresettime = kResetDelay;
        if (obmanka2* relay = engine().findObjectOfType<obmanka2>(true)) {
            relay->changeMode();
        } else {
            Globals::isMP_SpectatorHost = true;
            Globals::isMP_SpectatorView = false;
            rooms::client().leaveRoom();
        }
        return;
    }
    Globals::raceresettime = 1.0f;  // announced on this frame's step
}

void raceController::CheaterInform(int inftype) {
    // Finishing after another racer's finish, while the result is being
    // collected, is no cheat: the result puts everyone back at the start.
    if (inftype != 0 && collecting_) return;
    showMessage(raceUIs[kNoticeText], inftype != 0 ? "Wait for start!" : "Unreal time, try again!");
    localresettimer = kResetDelay;
}
