#include "platform/engine/PumpUntil.h"

#include "platform/engine/Engine.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace engine;

namespace {

struct FrameCounter : Component {
    int frames = 0;
    double seconds = 0.0;
    void update() override {
        ++frames;
        seconds += static_cast<double>(engine().time().unscaledDeltaTime());
    }
};

}  // namespace

// The wait ends on the frame that brings the answer, feeds each frame its
// pace's time, and a wait already over runs no frame.
TEST(PumpUntil, StopsOnTheFrameThatBringsTheAnswer) {
    Engine e;
    auto& counter = e.createObject("counter").addComponent<FrameCounter>();
    EXPECT_TRUE(pumpUntil(e, [&] { return counter.frames >= 5; }, 10.0, {.frameSeconds = 0.25}));
    EXPECT_EQ(counter.frames, 5);
    EXPECT_DOUBLE_EQ(counter.seconds, 1.25);

    EXPECT_TRUE(pumpUntil(e, [] { return true; }, 10.0));
    EXPECT_EQ(counter.frames, 5);
}

TEST(PumpUntil, GivesUpAfterTheWallLimit) {
    Engine e;
    auto& counter = e.createObject("counter").addComponent<FrameCounter>();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(pumpUntil(e, [] { return false; }, 0.05));
    const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(waited, 0.05);
    EXPECT_GT(counter.frames, 0);

    const int before = counter.frames;
    EXPECT_FALSE(pumpUntil(e, [] { return false; }, 0.0));  // no time: not even one frame
    EXPECT_EQ(counter.frames, before);
    int steps = 0;
    EXPECT_FALSE(pumpUntil([&] { ++steps; }, [] { return false; }, 0.0));
    EXPECT_EQ(steps, 0);
}

// Another pump than frames (a client's poll): asked before the first step
// and after each, `pause` apart.
TEST(PumpUntil, PumpsAnyStep) {
    int steps = 0, asked = 0;
    EXPECT_TRUE(pumpUntil([&] { ++steps; }, [&] {
        ++asked;
        return steps == 3;
    }, 10.0, std::chrono::milliseconds(0)));
    EXPECT_EQ(steps, 3);
    EXPECT_EQ(asked, 4);
}
