#include "core/Globals.h"
#include "core/modeManager.h"
#include "platform/engine/Engine.h"
#include "platform/rooms/RoomClient.h"
#include "tests/common/GlobalsGuard.h"

#include <gtest/gtest.h>

namespace {

// A snapshot of the six flags that can be compared and printed as one value. It is filled by
// position, so the member order must match current() and the rows of kModes; a swap would still
// compile, as the members are all bool.
struct Flags {
    bool isRace, isOffline, isSpeedrun, isSurfMode, isMP_SpectatorHost, isMP_SpectatorView;
    bool operator==(const Flags&) const = default;
};

Flags current() {
    return {Globals::isRace,     Globals::isOffline,          Globals::isSpeedrun,
            Globals::isSurfMode, Globals::isMP_SpectatorHost, Globals::isMP_SpectatorView};
}

void setAll(bool on) {
    Globals::isRace = Globals::isOffline = Globals::isSpeedrun = Globals::isSurfMode = on;
    Globals::isMP_SpectatorHost = Globals::isMP_SpectatorView = on;
}

// GoogleTest uses this operator to print both sides when a comparison fails, so the differing flag
// can be read by name.
std::ostream& operator<<(std::ostream& os, const Flags& f) {
    return os << "race " << f.isRace << " offline " << f.isOffline << " speedrun " << f.isSpeedrun << " surf "
              << f.isSurfMode << " host " << f.isMP_SpectatorHost << " view " << f.isMP_SpectatorView;
}

// The expected outcome of one handler. A new mode is covered by both loops of the first test once
// it has a row in kModes.
struct Mode {
    const char* name;
    void (modeManager::*handler)();
    Flags flags;
    bool offlineSwitch;
};

// race, offline, speedrun, surf, host, view -> room client offline switch
const Mode kModes[] = {
    {"setMode_Offline", &modeManager::setMode_Offline, {0, 1, 0, 0, 0, 0}, true},
    {"setMode_Speedrun", &modeManager::setMode_Speedrun, {0, 1, 1, 0, 0, 0}, true},
    {"setMode_Surf", &modeManager::setMode_Surf, {0, 1, 1, 1, 0, 0}, true},
    {"setMode_MP_Spectator", &modeManager::setMode_MP_Spectator, {0, 0, 0, 0, 1, 0}, false},
    {"setMode_MP_SpectatorWatch", &modeManager::setMode_MP_SpectatorWatch, {0, 0, 1, 0, 1, 0}, false},
    {"setMode_SurfMP", &modeManager::setMode_SurfMP, {0, 0, 1, 1, 1, 0}, false},
    {"setMode_MP_RaceBhop", &modeManager::setMode_MP_RaceBhop, {1, 0, 0, 0, 1, 0}, false},
    {"setMode_MP_RaceSpeed", &modeManager::setMode_MP_RaceSpeed, {1, 0, 1, 0, 1, 0}, false},
    {"setMode_MP_RaceSurf", &modeManager::setMode_MP_RaceSurf, {1, 0, 1, 1, 1, 0}, false},
};

}  // namespace

TEST(ModeManager, EachHandlerLeavesExactlyItsOwnFlagsAndTheOfflineSwitch) {
    testutil::GlobalsGuard globals;
    engine::Engine e;
    modeManager& mm = e.createObject("modes").addComponent<modeManager>();
    for (const Mode& mode : kModes) {
        // From every starting state, including the previous mode and the
        // role-switch flag, nothing survives the handler.
        for (bool start : {false, true}) {
            SCOPED_TRACE(std::string(mode.name) + (start ? " from all set" : " from all clear"));
            setAll(start);
            rooms::client().setOfflineMode(!mode.offlineSwitch);
            (mm.*mode.handler)();
            EXPECT_EQ(current(), mode.flags);
            EXPECT_EQ(rooms::client().offlineMode(), mode.offlineSwitch);
        }
        for (const Mode& previous : kModes) {
            SCOPED_TRACE(std::string(previous.name) + " then " + mode.name);
            (mm.*previous.handler)();
            (mm.*mode.handler)();
            (mm.*mode.handler)();
            EXPECT_EQ(current(), mode.flags);
            EXPECT_EQ(rooms::client().offlineMode(), mode.offlineSwitch);
        }
    }
}

TEST(ModeManager, StartClearsTheSixFlagsButNotTheOfflineSwitch) {
    testutil::GlobalsGuard globals;
    engine::Engine e;
    setAll(true);
    rooms::client().setOfflineMode(true);
    e.createObject("modes").addComponent<modeManager>();
    e.runFrame(1.0 / 60.0);
    EXPECT_EQ(current(), (Flags{0, 0, 0, 0, 0, 0}));
    EXPECT_TRUE(rooms::client().offlineMode());
}

TEST(ModeManager, SetDifficultyPicksTheTab) {
    engine::Engine e;
    modeManager& mm = e.createObject("modes").addComponent<modeManager>();
    mm.setDifficulty(3);
    EXPECT_EQ(Globals::difficulty, 3);
    // Going back to 0 shows that the last call wins and that 0 is an ordinary value.
    mm.setDifficulty(0);
    EXPECT_EQ(Globals::difficulty, 0);
}
