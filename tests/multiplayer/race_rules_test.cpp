// The race clock's rules on plain numbers: every copy of a race must reach
// the same phase from the same "val" and server time.
#include "multiplayer/RaceRules.h"

#include <gtest/gtest.h>

namespace {

using namespace multiplayer::race;

constexpr double kVal = 1000.0;
const RaceClock kClock{kVal, 30.0, -1.0};

TEST(RaceRules, TheCountdownFreezesBelowFiveSecondsOnlyWithOthersPresent) {
    struct Case {
        double now;
        bool others;
        bool frozen;
        const char* text;
    } const cases[] = {
        {kVal, true, false, "Race starts in: 30"},
        {kVal + 0.5, true, false, "Race starts in: 30"},  // whole seconds rounded up
        {kVal + 24.9, true, false, "Race starts in: 6"},
        {kVal + 25.0, true, false, "Race starts in: 5"},  // 5 s left: still moving
        {kVal + 25.1, true, true, "5"},
        {kVal + 29.0, true, true, "1"},
        {kVal + 29.8, true, true, "1"},                   // 0.2 s left: not yet "START"
        {kVal + 29.85, true, true, "START"},
        {kVal + 29.85, false, false, "Race starts in: 1"},  // alone: never frozen
        {kVal + 31.0, true, true, "START"},
    };
    for (const Case& c : cases) {
        const double left = secondsToStart(kClock, c.now);
        EXPECT_EQ(frozen(left, c.others), c.frozen) << c.now - kVal;
        EXPECT_EQ(countdownText(left, frozen(left, c.others)), c.text) << c.now - kVal;
    }
}

TEST(RaceRules, AtTheStartTheRaceBeginsRestartsAloneOrIsWatchedWhenLate) {
    struct Case {
        double since;
        bool others;
        StartCall call;
    } const cases[] = {
        {29.9, true, StartCall::Wait},    {30.0, true, StartCall::Wait},  // the start is after 30 s, not at
        {30.01, true, StartCall::Begin},  {30.01, false, StartCall::Restart},
        {31.0, true, StartCall::Begin},   {31.01, true, StartCall::Watch},  // more than 1 s late
        {31.01, false, StartCall::Watch}, {500.0, true, StartCall::Watch},
    };
    for (const Case& c : cases)
        EXPECT_EQ(startCall(kClock, kVal + c.since, c.others), c.call) << c.since << " s, others " << c.others;
}

TEST(RaceRules, AFinishedRaceDecidesNothingUntilANewValAndRunsItsClockFromTheStart) {
    RaceClock ran = kClock;
    ran.ranFrom = kVal;
    EXPECT_TRUE(awaitingNewVal(ran));
    EXPECT_FALSE(awaitingNewVal(kClock));
    EXPECT_FLOAT_EQ(runningSeconds(kClock, kVal + 42.5), 12.5f);
    EXPECT_FLOAT_EQ(runningSeconds(kClock, kVal), -30.0f);
    EXPECT_DOUBLE_EQ(secondsSinceVal(kClock, kVal + 7.25), 7.25);
}

}  // namespace
