// "Run frames until X or give up", for every test that drives a real engine.
// A budget of frames keeps a wait on simulated time deterministic; a wait on
// the network or another thread is bounded by real time instead, through the
// engine's own pumpUntil.
#pragma once

#include "platform/engine/Engine.h"
#include "platform/engine/PumpUntil.h"

#include <chrono>
#include <functional>
#include <thread>

namespace testutil {

inline constexpr double kFrameSeconds = 1.0 / 60.0;

struct FrameBudget {
    int frames = 0;                              // frames at most
    double dt = kFrameSeconds;                   // the unscaled time of each
    std::chrono::milliseconds sleepPerFrame{0};  // a real pause after each frame lets the network work

    // `seconds` of simulated time in frames of `dt`.
    static FrameBudget simulated(double seconds, double dt = kFrameSeconds) {
        return {static_cast<int>(seconds / dt), dt, std::chrono::milliseconds(0)};
    }
    static FrameBudget frameCount(int count, double dt = kFrameSeconds) {
        return {count, dt, std::chrono::milliseconds(0)};
    }
};

// True when `done` held within the budget. `done` is asked before each frame
// and once more when the budget is spent, so a wait already over runs no frame.
inline bool runUntil(engine::Engine& e, const std::function<bool()>& done, const FrameBudget& budget) {
    for (int frame = 0;; ++frame) {
        if (done()) return true;
        if (frame >= budget.frames) return false;
        e.runFrame(budget.dt);
        if (budget.sleepPerFrame.count() > 0) std::this_thread::sleep_for(budget.sleepPerFrame);
    }
}

// The same with one frame run before `done` is first asked: the run
// fixtures' waits always move the world on, even when `done` already holds.
inline bool runFrameThenUntil(engine::Engine& e, const std::function<bool()>& done,
                              const FrameBudget& budget) {
    if (budget.frames <= 0) return false;
    e.runFrame(budget.dt);
    FrameBudget rest = budget;
    --rest.frames;
    return runUntil(e, done, rest);
}

// The network tests' wait: 60 Hz frames a short real pause apart until
// `done` holds or `seconds` of real time pass; the limits are generous so a
// loaded machine only makes a test slower.
inline bool runFramesUntil(engine::Engine& e, const std::function<bool()>& done, double seconds = 20.0) {
    return engine::pumpUntil(e, done, seconds);
}

}  // namespace testutil
