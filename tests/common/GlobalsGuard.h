// Globals outlive every test in a test program: a guard copies all of them
// when it is made, starts the test from the values a fresh game has, and
// puts the copy back when it goes, so one test's modes, run clock, balance
// or race hand-over never reach the next. Declare it before anything that
// reads Globals (an engine, a scene) so it is the last to go.
#pragma once

#include "core/Globals.h"

#include <string>

namespace testutil {

// Every Globals field; a default-made one holds the values Globals.h starts with.
struct GlobalsState {
    bool haveInternet = true;
    std::string nickname = "playa";
    int points = 0;
    int CasesI_count = 0, CasesII_count = 0, CasesIII_count = 0, CasesIV_count = 0;
    bool AutoR = false;
    bool isOffline = false, isRace = false, isSpeedrun = false, isSurfMode = false;
    bool isMP_SpectatorHost = false, isMP_SpectatorView = false;
    float Time = 0.0f;
    bool Dead = false, Finish = false;
    bool inGame = false;
    int lastRespawn = 0;
    float lastTime = 0.0f;
    std::string raceRoomName, raceMap, racePass, raceWName, raceWTime;
    float raceresettime = 0.0f;
    std::string MP_SpectatorViewRoom, MP_SpectatorViewMap;
    int difficulty = 0;

    static GlobalsState current() {
        return {
            .haveInternet = Globals::haveInternet,
            .nickname = Globals::nickname,
            .points = Globals::points,
            .CasesI_count = Globals::CasesI_count,
            .CasesII_count = Globals::CasesII_count,
            .CasesIII_count = Globals::CasesIII_count,
            .CasesIV_count = Globals::CasesIV_count,
            .AutoR = Globals::AutoR,
            .isOffline = Globals::isOffline,
            .isRace = Globals::isRace,
            .isSpeedrun = Globals::isSpeedrun,
            .isSurfMode = Globals::isSurfMode,
            .isMP_SpectatorHost = Globals::isMP_SpectatorHost,
            .isMP_SpectatorView = Globals::isMP_SpectatorView,
            .Time = Globals::Time,
            .Dead = Globals::Dead,
            .Finish = Globals::Finish,
            .inGame = Globals::inGame,
            .lastRespawn = Globals::lastRespawn,
            .lastTime = Globals::lastTime,
            .raceRoomName = Globals::raceRoomName,
            .raceMap = Globals::raceMap,
            .racePass = Globals::racePass,
            .raceWName = Globals::raceWName,
            .raceWTime = Globals::raceWTime,
            .raceresettime = Globals::raceresettime,
            .MP_SpectatorViewRoom = Globals::MP_SpectatorViewRoom,
            .MP_SpectatorViewMap = Globals::MP_SpectatorViewMap,
            .difficulty = Globals::difficulty,
        };
    }
    void apply() const {
        Globals::haveInternet = haveInternet;
        Globals::nickname = nickname;
        Globals::points = points;
        Globals::CasesI_count = CasesI_count;
        Globals::CasesII_count = CasesII_count;
        Globals::CasesIII_count = CasesIII_count;
        Globals::CasesIV_count = CasesIV_count;
        Globals::AutoR = AutoR;
        Globals::isOffline = isOffline;
        Globals::isRace = isRace;
        Globals::isSpeedrun = isSpeedrun;
        Globals::isSurfMode = isSurfMode;
        Globals::isMP_SpectatorHost = isMP_SpectatorHost;
        Globals::isMP_SpectatorView = isMP_SpectatorView;
        Globals::Time = Time;
        Globals::Dead = Dead;
        Globals::Finish = Finish;
        Globals::inGame = inGame;
        Globals::lastRespawn = lastRespawn;
        Globals::lastTime = lastTime;
        Globals::raceRoomName = raceRoomName;
        Globals::raceMap = raceMap;
        Globals::racePass = racePass;
        Globals::raceWName = raceWName;
        Globals::raceWTime = raceWTime;
        Globals::raceresettime = raceresettime;
        Globals::MP_SpectatorViewRoom = MP_SpectatorViewRoom;
        Globals::MP_SpectatorViewMap = MP_SpectatorViewMap;
        Globals::difficulty = difficulty;
    }
};

class GlobalsGuard {
public:
    GlobalsGuard() : saved_(GlobalsState::current()) { reset(); }
    ~GlobalsGuard() { saved_.apply(); }
    GlobalsGuard(const GlobalsGuard&) = delete;
    GlobalsGuard& operator=(const GlobalsGuard&) = delete;

    // Back to a fresh game's values, for a test that plays on after a run.
    static void reset() { GlobalsState{}.apply(); }

private:
    GlobalsState saved_;
};

}  // namespace testutil
