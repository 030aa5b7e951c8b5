// The worker pool under a burst of slow jobs: jobs that arrive while a
// worker is still looking for work wake nobody, so the pool must pass them
// on itself. (Seen once as a 20 s stall of held requests in the HTTP
// client's tests under load.)
#include "server/HttpWorkerPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

using namespace std::chrono_literals;

struct Latch {
    std::mutex m;
    std::condition_variable cv;
    bool open = false;
    void release() {
        std::lock_guard lock(m);
        open = true;
        cv.notify_all();
    }
    void wait() {
        std::unique_lock lock(m);
        cv.wait(lock, [this] { return open; });
    }
};

TEST(WorkerPool, ABurstOfSlowJobsAfterAQuickOneAllGetAWorker) {
    for (int trial = 0; trial < 20; ++trial) {
        SCOPED_TRACE(trial);
        Latch held;
        std::atomic<bool> quickDone{false}, lastDone{false};
        {
            server::HttpWorkerPool pool(3, 16);
            std::this_thread::sleep_for(5ms);  // every worker asleep
            ASSERT_TRUE(pool.submit([&] { quickDone = true; }));
            while (!quickDone) std::this_thread::yield();
            // Its worker now looks for more work for a moment: the burst
            // comes then.
            ASSERT_TRUE(pool.submit([&] { held.wait(); }));
            ASSERT_TRUE(pool.submit([&] { held.wait(); }));
            ASSERT_TRUE(pool.submit([&] { lastDone = true; }));
            const auto deadline = std::chrono::steady_clock::now() + 10s;
            while (!lastDone && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
            EXPECT_TRUE(lastDone) << "the third job waited behind the two held ones with a worker asleep";
            held.release();
        }
        if (!lastDone) break;
    }
}

}  // namespace
