// The worker pool under a burst of slow jobs: jobs that arrive while a
// worker is still looking for work wake nobody, so the pool must pass them
// on itself. (Seen once as a 20 s stall of held requests in the HTTP
// client's tests under load.)
#include "server/HttpWorkerPool.h"
#include "server/WorkerPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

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

// What a full queue and a stop do: past the bound a job is refused, not
// queued; at the stop the queued jobs are dropped, or with drainAtStop run
// first; after it nothing more is taken.
TEST(WorkerPool, AFullQueueRefusesAndTheStopDropsOrDrainsWhatWaits) {
    for (const bool drain : {false, true}) {
        SCOPED_TRACE(drain ? "drain at stop" : "drop at stop");
        Latch held, started;
        std::atomic<int> ran{0};
        server::WorkerPool<int>::Options options;
        options.threads = 1;
        options.maxQueued = 2;
        options.drainAtStop = drain;
        server::WorkerPool<int> pool(options, [&](std::span<int> jobs, int) {
            for (int job : jobs) {
                if (job == 0) {
                    started.release();
                    held.wait();
                }
                ++ran;
            }
        });
        ASSERT_TRUE(pool.submit(0));  // holds the one thread
        started.wait();
        EXPECT_TRUE(pool.submit(1));
        EXPECT_TRUE(pool.submit(2));
        EXPECT_FALSE(pool.submit(3)) << "a third job past a bound of two";
        EXPECT_EQ(pool.queued(), 2u);
        std::thread stopper([&] { pool.stop(); });
        if (drain) {
            std::this_thread::sleep_for(20ms);  // the stop has begun and waits for the held job
        } else {
            while (pool.queued() != 0) std::this_thread::yield();  // dropped by the stop
            EXPECT_FALSE(pool.submit(4)) << "taken while stopping";
        }
        held.release();
        stopper.join();
        EXPECT_EQ(ran.load(), drain ? 3 : 1);
        EXPECT_FALSE(pool.submit(5));
    }
}

// Batches come from the queue's front in order, as many as the rule says;
// the jobs of a fetch run when the queue is empty, on the pool's threads.
TEST(WorkerPool, BatchesKeepTheQueuesOrderAndFetchedWorkRunsWhenTheQueueIsEmpty) {
    Latch held, started;
    std::mutex m;
    std::vector<std::vector<int>> batches;
    std::atomic<int> fetched{0};
    std::atomic<bool> onPool{true};
    std::atomic<server::WorkerPool<int>*> self{nullptr};
    {
        server::WorkerPool<int>::Options options;
        options.threads = 1;
        options.batch = [](const std::deque<int>& q) { return std::min<std::size_t>(q.size(), 3); };
        options.fetch = [&]() -> std::optional<int> {
            if (!self.load() || fetched.load() >= 2) return std::nullopt;
            return 100 + fetched++;
        };
        options.fetchIdle = std::chrono::milliseconds(5);
        server::WorkerPool<int> pool(options, [&](std::span<int> jobs, int worker) {
            EXPECT_EQ(worker, 0);
            if (!self.load() || !self.load()->onWorkerThread()) onPool = false;
            if (jobs.front() == 0) {
                started.release();
                held.wait();
            }
            std::lock_guard lock(m);
            batches.emplace_back(jobs.begin(), jobs.end());
        });
        self = &pool;  // from here the fetch has work
        ASSERT_TRUE(pool.submit(0));
        started.wait();
        for (int i = 1; i <= 5; ++i) ASSERT_TRUE(pool.submit(i));
        EXPECT_FALSE(pool.onWorkerThread());
        held.release();
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        for (;;) {
            {
                std::lock_guard lock(m);
                if (batches.size() >= 5 || std::chrono::steady_clock::now() > deadline) break;
            }
            std::this_thread::sleep_for(1ms);
        }
    }
    std::lock_guard lock(m);
    std::vector<int> queuedInOrder;
    std::vector<int> fetchedJobs;
    for (const auto& b : batches) {
        EXPECT_LE(b.size(), 3u);
        for (int j : b) (j >= 100 ? fetchedJobs : queuedInOrder).push_back(j);
    }
    EXPECT_EQ(queuedInOrder, (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(fetchedJobs, (std::vector<int>{100, 101}));
    EXPECT_TRUE(onPool.load());
}

}  // namespace
