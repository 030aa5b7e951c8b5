// The rules a finished run is judged by, shared by the game and the server.
#include "run/RunRules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

namespace {

TEST(RunRules, AFinishCountsOnlyAboveTheMinimumTime) {
    struct Case {
        float seconds;
        std::optional<int> minTime;
        bool counts;
    } const cases[] = {
        {20.0f, 20, false},         // equal: not counted
        {20.001f, 20, true},        //
        {19.99f, 20, false},        //
        {0.5f, std::nullopt, true},  // no number in the configuration: from 0
        {0.0f, std::nullopt, false},
        {0.0f, 0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(run::finishCounts(c.seconds, c.minTime), c.counts)
            << c.seconds << " s, min " << c.minTime.value_or(-1);
}

TEST(RunRules, TheScoreIsTheSinglePrecisionProductTruncated) {
    struct Case {
        float seconds;
        std::int64_t ms;
    } const cases[] = {
        {12.3456f, 12345}, {20.0f, 20000}, {0.0009f, 0}, {-1.5f, -1500},
        {std::numeric_limits<float>::infinity(), 0}, {std::nanf(""), 0},
        {3.0e38f, 0},  // x 1000 overflows the float: not a number of milliseconds
    };
    for (const Case& c : cases) EXPECT_EQ(run::scoreMillis(c.seconds), c.ms) << c.seconds;
}

TEST(RunRules, EveryCountedFinishIsAScoreTheBoardTakes) {
    // The game counts times above the minimum, the server takes scores at or
    // above it: the smallest counted time must not fall under the board.
    for (int minTime : {1, 20, 45, 600}) {
        const float justAbove = std::nextafter(static_cast<float>(minTime), 1.0e9f);
        ASSERT_TRUE(run::finishCounts(justAbove, minTime));
        EXPECT_TRUE(core::boardTakesScore(run::scoreMillis(justAbove), core::minScoreMillis(minTime))) << minTime;
        EXPECT_FALSE(core::boardTakesScore(core::minScoreMillis(minTime) - 1, core::minScoreMillis(minTime)));
    }
}

TEST(RunRules, SurfRunsPlayForTheSpeedrunBoard) {
    EXPECT_EQ(run::boardModeOf("classic"), run::BoardMode::Classic);
    EXPECT_EQ(run::boardModeOf("speedrun"), run::BoardMode::Speedrun);
    EXPECT_EQ(run::boardModeOf("surf"), run::BoardMode::Speedrun);
    EXPECT_EQ(run::boardModeOf("race"), run::BoardMode::Classic);
    EXPECT_EQ(run::boardModeOf(""), run::BoardMode::Classic);
}

}  // namespace
