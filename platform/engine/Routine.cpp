/*
 * Advances a coroutine by one frame, resuming it once the wait stored in its promise is over.
 */
#include "platform/engine/Routine.h"

namespace engine {

bool Routine::tick(double scaledDt, double realDt) {
    if (done()) return true;
    auto& p = handle_.promise();
    bool ready = false;
    switch (p.kind) {
        case promise_type::Kind::None:
        case promise_type::Kind::Frame:
            ready = true;
            break;
        case promise_type::Kind::Scaled:
            p.remaining -= scaledDt;
            ready = p.remaining <= p.tolerance;
            break;
        case promise_type::Kind::Real:
            p.remaining -= realDt;
            ready = p.remaining <= p.tolerance;
            break;
        case promise_type::Kind::Until:
            ready = !p.until || p.until();
            break;
    }
    if (ready) {
        // Cleared before resume(), because the body may store its next wait while it runs;
        // clearing afterwards would wipe that wait.
        p.kind = promise_type::Kind::None;
        p.until = nullptr;
        handle_.resume();
    }
    return done();
}

}  // namespace engine
