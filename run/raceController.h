// Kept name: see docs/NAMES.md.
// The race controller on the scene's "RaceController" object. There is no
// referee: every racer's copy derives one race clock from the room property
// "val" and the server time, counts the waiting phase down, freezes the
// racers at the start below 5 s, starts the running phase together, and the
// racers with a valid finish announce "RaceFinish" to every peer and
// restart the countdown through "val", the others say "RaceReport" (no
// finish) once they hear of one; every peer announces, once every racer's
// word is in, the smallest time (then nickname), which only the winner's
// copy pays. It
// also keeps the race roster of the players and viewers present, shows
// the countdown and the race messages with their fade, and puts a racer
// back at the start after a finish that does not count.
#pragma once

#include "multiplayer/RaceRules.h"
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/rooms/RoomCallbacks.h"

#include <array>
#include <string>
#include <vector>

class gameManager;

struct RaceTally {
    int races = 0;       // "RaceFinish" announcements heard
    int won = 0;         // wins this peer declared
    int bpWon = 0;       // BP those wins paid
    std::string winner;  // the last announced winner
};

class raceController : public engine::Component, public rooms::RoomCallbacks {
public:
    // raceUIs elements.
    static constexpr int kCountdownText = 0;
    static constexpr int kNoticeText = 1;
    static constexpr int kPlayerCountText = 2;
    static constexpr int kRosterText = 3;
    static constexpr int kWaitingElement = 4;

    static constexpr float kFrozenFontSize = 150.0f;
    static constexpr float kCountdownFontSize = 50.0f;

    std::vector<std::string> curplayers, curspectators;  // the race roster
    float animatespeed = 0.5f;                 // alpha per second of the message fade
    std::array<engine::ObjectRef, 5> raceUIs;  // handed over by the HUD relays
    float racingtimemain = 0.0f;               // the race clock, seconds
    double maxtime = 30.0;                     // the waiting phase, seconds
    double racetimer = 0.0;                    // server time the waiting phase began ("val")
    double racetimer2 = 0.0;                   // seconds since racetimer
    bool thisWinner = false;
    float localresettimer = -1.0f;
    int WinnerBP = 0;
    bool racebegan = false;  // true in the waiting phase
    int racestartedwinact = 1;  // kept spelling
    float updtaeinfotimer = 1.0f;  // kept spelling
    engine::Ref<gameManager> gm;

    // What this process saw of races, across scene reloads (tools read it).
    using Tally = RaceTally;
    static inline RaceTally tally;

    void start() override;
    void update() override;

    // A winner: restarts the countdown and tells everyone; BP (when above 0)
    // is paid when the result is announced, if no better finish of the same
    // race has arrived by then.
    void RaceWinnerSet(const std::string& winnername, const std::string& winnertime, int BP);
    // The local racer's finish does not count: 1 "Wait for start!", 0 "Unreal time, try again!".
    void CheaterInform(int inftype);  // kept spelling
    // The "RaceFinish" handler (the sender runs it at once).
    void RaceFinish(const std::string& winnername, const std::string& winnertime);
    // The countdown is over: the running phase begins for the racers in the roster.
    void RaceBegin();

    // Roster: a player object or a viewer object started or went away.
    void playerArrived(const std::string& nickname, bool local);
    void spectatorArrived(const std::string& nickname, bool local);
    void playerLeft(const std::string& nickname);
    void spectatorLeft(const std::string& nickname);
    // The roster display: each racer, then each viewer with " (spectator)".
    std::string rosterText() const;

    void onJoinedRoom() override;
    void onRoomPropertiesUpdate(const rooms::Properties& changed) override;

    // Whether a finish beats another of the same race: the lower time
    // ("12.5 s"), on equal times the smaller nickname.
    // "RaceReport" handler: a racer's word that it had not finished the race
    // when it heard of another's finish.
    void RaceReport(const std::string& racer);
    // The longest a result waits for every racer's word, seconds.
    static float resultWait();

    static bool finishBeats(const std::string& name, const std::string& time, const std::string& otherName,
                            const std::string& otherTime);

private:
    std::string declaredName_, declaredTime_;  // our own declared win, until announced
    double ranFrom_ = -1.0;                    // the "val" the last race began from
    // The result being collected: who ran the race, whose word is in.
    bool collecting_ = false;
    float resultWait_ = 0.0f;  // real seconds left to wait
    std::vector<std::string> racers_, reported_;
    bool openResult(const std::string& from);
    void heardFrom(const std::string& racer);
    bool everyWordIn() const;
    void resultComplete();
    std::string ownNickname() const;
    void RaceReady(bool frozen);
    void announceResult();
    void restartWaitingPhase();
    bool isHost() const;
    // The frame step, in order: the roster and count, the result being
    // collected or announced, the message fade, then (a racer's copy only)
    // the waiting phase or the race.
    void showRoster(float uiDt, bool host);
    void collectResult(float dt, float uiDt, bool host);
    void fadeNotice(float uiDt);
    void waitForStart();
    void runRace();
    // The clock's numbers for the race rules (multiplayer/RaceRules.h).
    multiplayer::race::RaceClock raceClock() const;

    rooms::Subscription subscription_;
};
