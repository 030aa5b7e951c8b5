// Lets a verdict request wait for its report's proof instead of asking
// again and again: the prover's verdict wakes the waiters of that report at
// once. A wait holds a worker thread, so only a few may wait at a time (the
// rest are answered as they stand and ask again), and each wait is short.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <unordered_set>

namespace server::games {

class VerdictWaits {
public:
    using Clock = std::chrono::steady_clock;
    explicit VerdictWaits(int maxWaiters) : maxWaiters_(maxWaiters) {}

    // A place for one waiter; false when all are taken.
    bool enter();
    void leave();

    // The report was judged (on this server).
    void judged(const std::string& reportId);
    // Until the report is judged or `until`; whether it was judged.
    bool waitFor(const std::string& reportId, Clock::time_point until);

private:
    static constexpr std::size_t kRemembered = 4096;  // recently judged reports
    const int maxWaiters_;
    std::mutex mutex_;
    std::condition_variable wake_;
    int waiters_ = 0;
    std::unordered_set<std::string> judged_;
    std::deque<std::string> order_;
};

}  // namespace server::games
