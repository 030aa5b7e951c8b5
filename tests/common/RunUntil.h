// "Run frames until X or give up", for every test that drives a real engine.
// `done` is asked before each frame and once more when the budget is spent,
// so a wait that is already over runs no frame.
#pragma once

#include "platform/engine/Engine.h"

#include <chrono>
#include <functional>
#include <thread>

namespace testutil {

inline constexpr double kFrameSeconds = 1.0 / 60.0;

struct FrameBudget {
    int frames = -1;                             // simulated frames at most; negative: no frame limit
    double wallSeconds = -1.0;                   // real time at most; negative: no time limit
    std::chrono::milliseconds sleepPerFrame{0};  // a real pause after each frame lets the network work
    double dt = kFrameSeconds;

    // `seconds` of simulated time in frames of `dt`.
    static FrameBudget simulated(double seconds, double dt = kFrameSeconds) {
        return {static_cast<int>(seconds / dt), -1.0, std::chrono::milliseconds(0), dt};
    }
    // At most `count` frames.
    static FrameBudget frameCount(int count, double dt = kFrameSeconds) {
        return {count, -1.0, std::chrono::milliseconds(0), dt};
    }
    // Up to `seconds` of real time with a pause after each frame; the limit is
    // generous so a loaded machine only makes the test slower.
    static FrameBudget wall(double seconds, std::chrono::milliseconds pause) {
        return {-1, seconds, pause, kFrameSeconds};
    }
};

// True when `done` held within the budget.
inline bool runUntil(engine::Engine& e, const std::function<bool()>& done, const FrameBudget& budget) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = budget.wallSeconds < 0.0
                              ? Clock::time_point::max()
                              : Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                   std::chrono::duration<double>(budget.wallSeconds));
    for (int frame = 0;; ++frame) {
        if (done()) return true;
        if ((budget.frames >= 0 && frame >= budget.frames) || Clock::now() > deadline) return false;
        e.runFrame(budget.dt);
        if (budget.sleepPerFrame.count() > 0) std::this_thread::sleep_for(budget.sleepPerFrame);
    }
}

// The same with one frame run before `done` is first asked: the run
// fixtures' waits always move the world on, even when `done` already holds.
inline bool runFrameThenUntil(engine::Engine& e, const std::function<bool()>& done,
                              const FrameBudget& budget) {
    if (budget.frames == 0) return false;
    e.runFrame(budget.dt);
    FrameBudget rest = budget;
    if (rest.frames > 0) --rest.frames;
    return runUntil(e, done, rest);
}

// The network tests' wait: 60 Hz frames with a short real sleep after each,
// until `done` holds or `seconds` of real time pass.
inline bool runFramesUntil(engine::Engine& e, const std::function<bool()>& done, double seconds = 20.0) {
    return runUntil(e, done, FrameBudget::wall(seconds, std::chrono::milliseconds(2)));
}

}  // namespace testutil
