// One poller in frame step 1 of the current engine, for an object that may
// outlive engines (process-wide clients and queues): attach() adds it on
// first use, and again once that engine is gone or another one is current.
#pragma once

#include "platform/engine/Engine.h"

#include <memory>
#include <utility>

namespace engine {

class PollHook {
public:
    template <class F>
    void attach(F&& poll) {
        Engine* e = Engine::tryCurrent();
        if (!e) return;  // tools without an engine poll by hand
        if (!hooked_.expired() && engine_ == e) return;
        // The poller holds the token: when its engine goes, so does the token.
        auto token = std::make_shared<int>(0);
        hooked_ = token;
        engine_ = e;
        e->addPoller([poll = std::forward<F>(poll), token] { poll(); });
    }

private:
    std::weak_ptr<int> hooked_;
    Engine* engine_ = nullptr;
};

}  // namespace engine
