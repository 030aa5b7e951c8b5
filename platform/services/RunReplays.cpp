/*
 * Matches score reports with replays through one process-wide list of waiters, keyed by score. A
 * report adds a waiter, and either an offered replay or the deadline check takes it out before
 * running its callback, so the two can't both answer it. The list holds the lasting reference and
 * the queued checks hold weak ones, so removal also ends the polling.
 */
#include "platform/services/RunReplays.h"

#include "platform/services/Services.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

namespace services {

namespace {

struct Waiter {
    std::int64_t scoreMs = 0;
    RunReplayReady ready;
    std::chrono::steady_clock::time_point deadline;
};

// Main thread only, like every report.
std::vector<std::shared_ptr<Waiter>>& waiters() {
    static std::vector<std::shared_ptr<Waiter>> list;
    return list;
}

// Compares pointers, not scores, since several reports may wait on the same score.
void dropWaiter(const std::shared_ptr<Waiter>& w) {
    auto& list = waiters();
    for (auto it = list.begin(); it != list.end(); ++it)
        if (*it == w) {
            list.erase(it);
            return;
        }
}

// Re-posts itself each frame until the replay came or the time is up.
void watchDeadline(std::weak_ptr<Waiter> weak) {
    mainThread().post([weak] {
        auto w = weak.lock();
        if (!w) return;  // answered, or dropped with the list
        if (std::chrono::steady_clock::now() < w->deadline) return watchDeadline(weak);
        dropWaiter(w);
        if (w->ready) w->ready(std::nullopt);
    });
}

}  // namespace

void awaitRunReplay(std::int64_t scoreMs, RunReplayReady ready, double seconds) {
    // Waiters whose deadline check was dropped with a cleared queue.
    const auto now = std::chrono::steady_clock::now();
    std::erase_if(waiters(), [now](const std::shared_ptr<Waiter>& old) { return old->deadline < now; });
    auto w = std::make_shared<Waiter>();
    w->scoreMs = scoreMs;
    w->ready = std::move(ready);
    // Fractional seconds don't convert implicitly to the clock's own duration, hence the cast.
    w->deadline = std::chrono::steady_clock::now() +
                  std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
    waiters().push_back(w);
    watchDeadline(w);
}

bool runReplayAwaited(std::int64_t scoreMs) {
    for (const auto& w : waiters())
        if (w->scoreMs == scoreMs) return true;
    return false;
}

void offerRunReplay(std::int64_t scoreMs, const std::string& replay) {
    // Matches leave the list before callbacks run, because a callback may start a new wait, and
    // that push would invalidate the iterators. Two waiters for 41250 both get the replay.
    std::vector<std::shared_ptr<Waiter>> taken;
    auto& list = waiters();
    for (auto it = list.begin(); it != list.end();) {
        if ((*it)->scoreMs == scoreMs) {
            taken.push_back(*it);
            it = list.erase(it);
        } else {
            ++it;
        }
    }
    for (const auto& w : taken)
        if (w->ready) w->ready(replay);
}

}  // namespace services
