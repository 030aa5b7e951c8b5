// Runs frames until something the frames bring about has happened (an
// answer arrived, a scene loaded) or a wall-clock limit has passed: the wait
// of command-line tools and of a session setting itself up, never of game
// code, which must not block its frame.
//
//     bool answered = false;
//     provider.authenticate([&](bool) { answered = true; });
//     if (!engine::pumpUntil(e, [&] { return answered; }, 20.0)) ...  // no answer in time
#pragma once

#include <chrono>
#include <functional>

namespace engine {

class Engine;

struct PumpPace {
    double frameSeconds = 1.0 / 60.0;  // unscaled time each frame is fed
    // Wall time between frames while waiting, so the wait leaves the CPU to
    // the threads that bring the answer (an in-process server's proofs).
    std::chrono::milliseconds pause{2};
};

// True once `done` holds; false when `seconds` of wall time passed first.
// `done` is asked before the first frame and after each one, so it may also
// report progress; a `done` that already holds runs no frame.
bool pumpUntil(Engine& engine, const std::function<bool()>& done, double seconds, const PumpPace& pace = {});

// The same wait around another pump than an engine's frames (a client's
// poll with the main-thread queue), `pause` apart.
bool pumpUntil(const std::function<void()>& step, const std::function<bool()>& done, double seconds,
               std::chrono::milliseconds pause = PumpPace{}.pause);

}  // namespace engine
