// Hands results to game code on the main thread, in frame step 1 (the
// platform poll), never inside the call that caused them. Platform clients
// post callbacks here; the queue hooks itself into the current engine's
// poll on first use and again whenever a new engine takes over (tests make
// one per case), so callers never wire it up.
#pragma once

#include "platform/engine/PollHook.h"

#include <functional>
#include <memory>
#include <vector>

namespace engine {
class Engine;
}

namespace services {

class MainThreadQueue {
public:
    void post(std::function<void()> task);
    // Runs everything posted so far; tasks posted meanwhile wait for the next flush.
    void flush();
    std::size_t pending() const { return tasks_.size(); }
    void clear() { tasks_.clear(); }

private:
    void hookIntoEngine();
    std::vector<std::function<void()>> tasks_;
    // Alive while the poller that flushes us is registered: the engine owns
    // the poller's copy, so this expires when that engine is gone.
    engine::PollHook hook_;
};

}  // namespace services
