#include "platform/engine/PumpUntil.h"

#include "platform/engine/Engine.h"

#include <thread>

namespace engine {

bool pumpUntil(const std::function<void()>& step, const std::function<bool()>& done, double seconds,
               std::chrono::milliseconds pause) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    if (done()) return true;
    while (std::chrono::steady_clock::now() < deadline) {
        step();
        if (done()) return true;
        std::this_thread::sleep_for(pause);
    }
    return false;
}

bool pumpUntil(Engine& engine, const std::function<bool()>& done, double seconds, const PumpPace& pace) {
    return pumpUntil([&engine, &pace] { engine.runFrame(pace.frameSeconds); }, done, seconds, pace.pause);
}

}  // namespace engine
