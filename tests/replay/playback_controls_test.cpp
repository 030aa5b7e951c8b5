// The replay viewer's controls without a window: pause holds the playback
// (no frame is played) and resumes without rushing to catch up, the speed
// sets the pace, restart is answered once and plays, and the end is held a
// moment (longer while paused) before it starts again.
#include "run/replay/ReplayPlayback.h"

#include <gtest/gtest.h>

using run::replay::PlaybackControls;
using Next = PlaybackControls::Next;
using Clock = PlaybackControls::Clock;

namespace {

Clock::duration seconds(double s) {
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(s));
}

// Milliseconds from `from` to `to`, for readable expectations.
double ms(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

TEST(PlaybackControls, PauseHoldsThePlaybackAndResumesWithoutCatchingUp) {
    PlaybackControls c;
    Clock::time_point now{};
    ASSERT_EQ(c.next(false, now), Next::Frame);
    Clock::time_point due = c.frameDone(0.02, now);
    EXPECT_NEAR(ms(now, due), 20.0, 1e-6);

    c.togglePause();
    EXPECT_TRUE(c.paused());
    for (int i = 0; i < 600; ++i) {  // ten seconds of redraws
        now += seconds(1.0 / 60.0);
        EXPECT_EQ(c.next(false, now), Next::Still);
    }
    c.togglePause();
    ASSERT_EQ(c.next(false, now), Next::Frame);
    // The paused time is not owed: the next frame keeps the normal pace.
    due = c.frameDone(0.02, now);
    EXPECT_NEAR(ms(now, due), 20.0, 1e-6);
    now = due;
    EXPECT_NEAR(ms(now, c.frameDone(0.02, now)), 20.0, 1e-6);
}

TEST(PlaybackControls, TheSpeedSetsThePaceAndOnlyOfferedSpeedsAreTaken) {
    const struct {
        double asked;
        bool taken;
        double pace;  // ms for a recorded 20 ms frame
    } cases[] = {{0.25, true, 80.0}, {0.5, true, 40.0}, {1.0, true, 20.0}, {2.0, true, 10.0}, {4.0, true, 5.0},
                 {0.0, false, 20.0}, {-1.0, false, 20.0}, {3.0, false, 20.0}, {1e9, false, 20.0}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.asked);
        PlaybackControls c;
        EXPECT_EQ(c.setSpeed(k.asked), k.taken);
        const Clock::time_point start{};
        const Clock::time_point first = c.frameDone(0.02, start);
        EXPECT_NEAR(ms(first, c.frameDone(0.02, first)), k.pace, 1e-6);
    }
    // A viewer that draws slower than the replay plays on from now.
    PlaybackControls c;
    Clock::time_point now{};
    c.frameDone(0.02, now);
    now += seconds(1.0);  // a frame that took a second to draw
    EXPECT_EQ(c.frameDone(0.02, now), now);
    EXPECT_NEAR(ms(now, c.frameDone(0.02, now)), 20.0, 1e-6);
}

TEST(PlaybackControls, RestartIsAnsweredOnceAndPlays) {
    PlaybackControls c;
    c.setPaused(true);
    c.setSpeed(4.0);
    c.restart();
    EXPECT_FALSE(c.paused());
    EXPECT_EQ(c.next(false, Clock::time_point{}), Next::Restart);
    EXPECT_EQ(c.next(false, Clock::time_point{}), Next::Frame);
    EXPECT_EQ(c.speed(), 4.0);  // the chosen speed stays
}

TEST(PlaybackControls, TheEndIsHeldThenStartsAgainUnlessPaused) {
    PlaybackControls c;
    Clock::time_point end{};
    EXPECT_EQ(c.next(true, end), Next::Still);
    EXPECT_EQ(c.next(true, end + seconds(PlaybackControls::kEndHoldSeconds - 0.1)), Next::Still);
    EXPECT_EQ(c.next(true, end + seconds(PlaybackControls::kEndHoldSeconds)), Next::Restart);

    // Paused at the end: held as long as it stays paused; the hold counts again from the resume.
    c.next(true, end);
    c.setPaused(true);
    const Clock::time_point later = end + seconds(60.0);
    EXPECT_EQ(c.next(true, later), Next::Still);
    c.setPaused(false);
    EXPECT_EQ(c.next(true, later), Next::Still);
    EXPECT_EQ(c.next(true, later + seconds(PlaybackControls::kEndHoldSeconds)), Next::Restart);
}

}  // namespace
