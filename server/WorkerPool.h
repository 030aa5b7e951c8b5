// A fixed number of threads taking work from one bounded queue: the HTTP
// handlers that may block, the score proofs and the storage's one writer.
// submit() refuses (false) past the bound or once stopping, and the caller
// says so its own way (a 503, a refused report). stop() either drops what is
// queued or runs it first, and returns when every thread has ended.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <limits>
#include <mutex>
#include <optional>
#include <span>
#include <thread>
#include <utility>
#include <vector>

namespace server {

namespace detail {
// The pool whose worker runs on this thread, if any.
inline thread_local const void* currentWorkerPool = nullptr;
}  // namespace detail

template <class Job>
class WorkerPool {
public:
    struct Options {
        int threads = 1;
        std::size_t maxQueued = std::numeric_limits<std::size_t>::max();
        bool drainAtStop = false;  // stop() runs what is queued instead of dropping it
        // An idle worker looks for work this long before it sleeps: under
        // load the next job comes sooner, and waking a sleeping thread costs
        // more than a short job. Only `maxSpinners` spin at a time, so a
        // large pool costs no more CPU than a small one while work is light.
        std::chrono::microseconds spin{0};
        int maxSpinners = 0;
        // How many jobs from the queue's front one worker takes at once
        // (from 1 to the queue's size); unset: one.
        std::function<std::size_t(const std::deque<Job>&)> batch;
        // Set: work from elsewhere (a shared database), looked for whenever
        // the queue is empty and then every `fetchIdle` while there is none.
        std::function<std::optional<Job>()> fetch;
        std::chrono::duration<double> fetchIdle{0.25};
    };
    // Runs taken jobs, in queue order, on worker number `worker` (0 to
    // threads - 1).
    using Run = std::function<void(std::span<Job> jobs, int worker)>;

    WorkerPool(Options options, Run run) : options_(std::move(options)), run_(std::move(run)) {
        threads_.reserve(static_cast<std::size_t>(options_.threads));
        for (int i = 0; i < options_.threads; ++i) threads_.emplace_back([this, i] { work(i); });
    }
    ~WorkerPool() { stop(); }
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Queues `job`; false (job not taken) when the queue is full or stopping.
    bool submit(Job job) {
        {
            std::lock_guard lock(mutex_);
            if (stopping_ || queue_.size() >= options_.maxQueued) return false;
            queue_.push_back(std::move(job));
            queued_.fetch_add(1, std::memory_order_relaxed);
        }
        // Sleepers count under the lock: one that went to sleep before the
        // push is seen here; one that checks after it finds the job. A worker
        // still spinning checks the queue under the lock before it sleeps, so
        // it takes the job: waking a sleeper as well cost more than the job
        // (a third of the top-10 reads a second with 16 HTTP workers).
        if (spinners_.load() == 0 && sleepers_.load(std::memory_order_relaxed) > 0) wake_.notify_one();
        return true;
    }

    // Jobs waiting for a thread now.
    std::size_t queued() const { return queued_.load(std::memory_order_relaxed); }

    // True on one of this pool's threads.
    bool onWorkerThread() const { return detail::currentWorkerPool == this; }

    // Drops (or, with drainAtStop, runs) what is queued, waits for running
    // jobs and joins the threads. Again: nothing more.
    void stop() {
        std::deque<Job> dropped;
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
            if (!options_.drainAtStop) {
                dropped.swap(queue_);
                queued_.store(0, std::memory_order_relaxed);
            }
        }
        wake_.notify_all();
        for (auto& t : threads_)
            if (t.joinable()) t.join();
        threads_.clear();
    }

private:
    void work(int worker) {
        detail::currentWorkerPool = this;
        std::vector<Job> taken;
        for (;;) {
            if (options_.spin.count() > 0) {
                if (spinners_.fetch_add(1) < options_.maxSpinners) {
                    const auto spinUntil = std::chrono::steady_clock::now() + options_.spin;
                    while (queued_.load(std::memory_order_relaxed) == 0 && std::chrono::steady_clock::now() < spinUntil)
                        std::this_thread::yield();
                }
                spinners_.fetch_sub(1);
            }
            if (options_.fetch && queued_.load(std::memory_order_relaxed) == 0) {
                if (std::optional<Job> fetched = options_.fetch()) {
                    taken.push_back(std::move(*fetched));
                    runTaken(taken, worker);
                    continue;
                }
            }
            {
                std::unique_lock lock(mutex_);
                if (!stopping_ && queue_.empty()) {
                    const auto ready = [this] { return stopping_ || !queue_.empty(); };
                    sleepers_.fetch_add(1, std::memory_order_relaxed);
                    if (options_.fetch)
                        wake_.wait_for(lock, options_.fetchIdle, ready);
                    else
                        wake_.wait(lock, ready);
                    sleepers_.fetch_sub(1, std::memory_order_relaxed);
                }
                if (stopping_ && (!options_.drainAtStop || queue_.empty())) return;
                if (queue_.empty()) continue;  // the fetch's idle wait is over: look again
                const std::size_t count = options_.batch ? options_.batch(queue_) : 1;
                for (std::size_t i = 0; i < count; ++i) {
                    taken.push_back(std::move(queue_.front()));
                    queue_.pop_front();
                }
                queued_.fetch_sub(count, std::memory_order_relaxed);
                // Jobs that came while others spun woke nobody: the spinners
                // took one each and the rest wait here. Pass the work on, or a
                // burst of slow jobs would wait for those ahead of it to end.
                if (!queue_.empty() && sleepers_.load(std::memory_order_relaxed) > 0) wake_.notify_one();
            }
            runTaken(taken, worker);
        }
    }

    void runTaken(std::vector<Job>& taken, int worker) {
        run_(std::span<Job>(taken), worker);
        taken.clear();
    }

    const Options options_;
    const Run run_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> queue_;
    std::atomic<std::size_t> queued_{0};  // queue_.size(), for spinning workers to watch without the lock
    std::atomic<int> sleepers_{0};        // workers waiting on wake_
    std::atomic<int> spinners_{0};        // workers looking for work before they sleep
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace server
