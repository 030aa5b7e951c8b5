#include "server/games/VerdictWaits.h"

namespace server::games {

bool VerdictWaits::enter() {
    std::lock_guard lock(mutex_);
    if (waiters_ >= maxWaiters_) return false;
    ++waiters_;
    return true;
}

void VerdictWaits::leave() {
    std::lock_guard lock(mutex_);
    --waiters_;
}

void VerdictWaits::judged(const std::string& reportId) {
    {
        std::lock_guard lock(mutex_);
        if (judged_.insert(reportId).second) order_.push_back(reportId);
        while (order_.size() > kRemembered) {
            judged_.erase(order_.front());
            order_.pop_front();
        }
    }
    wake_.notify_all();
}

bool VerdictWaits::waitFor(const std::string& reportId, Clock::time_point until) {
    std::unique_lock lock(mutex_);
    return wake_.wait_until(lock, until, [&] { return judged_.count(reportId) > 0; });
}

}  // namespace server::games
