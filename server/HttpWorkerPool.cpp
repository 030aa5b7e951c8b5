#include "server/HttpWorkerPool.h"

#include <chrono>

namespace server {

namespace {
// An idle worker looks for work this long before it sleeps: under load the
// next request comes sooner, and waking a sleeping thread costs more than
// the request itself.
constexpr auto kSpinTime = std::chrono::microseconds(50);
// Only a few spin at a time, so a large pool (threads that wait on a
// database) costs no more CPU than a small one while work is light.
constexpr int kMaxSpinners = 2;
}  // namespace

HttpWorkerPool::HttpWorkerPool(int threads, int maxQueued) : maxQueued_(static_cast<std::size_t>(maxQueued)) {
    threads_.reserve(static_cast<std::size_t>(threads));
    for (int i = 0; i < threads; ++i) threads_.emplace_back([this] { run(); });
}

HttpWorkerPool::~HttpWorkerPool() { stop(); }

bool HttpWorkerPool::submit(std::function<void()> job) {
    {
        std::lock_guard lock(mutex_);
        if (stopping_ || queue_.size() >= maxQueued_) return false;
        queue_.push_back(std::move(job));
        queued_.fetch_add(1, std::memory_order_relaxed);
    }
    // Sleepers count under the lock: one that went to sleep before the
    // push is seen here; one that checks after it finds the job. A worker
    // still spinning checks the queue under the lock before it sleeps, so
    // it takes the job: waking a sleeper as well cost more than the job
    // (a third of the top-10 reads a second with 16 workers).
    if (spinners_.load() == 0 && sleepers_.load(std::memory_order_relaxed) > 0) wake_.notify_one();
    return true;
}

void HttpWorkerPool::stop() {
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        dropped.swap(queue_);
        queued_.store(0, std::memory_order_relaxed);
    }
    wake_.notify_all();
    for (auto& t : threads_)
        if (t.joinable()) t.join();
    threads_.clear();
}

void HttpWorkerPool::run() {
    for (;;) {
        if (spinners_.fetch_add(1) < kMaxSpinners) {
            const auto spinUntil = std::chrono::steady_clock::now() + kSpinTime;
            while (queued_.load(std::memory_order_relaxed) == 0 && std::chrono::steady_clock::now() < spinUntil)
                std::this_thread::yield();
        }
        spinners_.fetch_sub(1);
        std::function<void()> job;
        {
            std::unique_lock lock(mutex_);
            if (!stopping_ && queue_.empty()) {
                sleepers_.fetch_add(1, std::memory_order_relaxed);
                wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
                sleepers_.fetch_sub(1, std::memory_order_relaxed);
            }
            if (stopping_) return;
            job = std::move(queue_.front());
            queue_.pop_front();
            queued_.fetch_sub(1, std::memory_order_relaxed);
            // Jobs that came while others spun woke nobody: the spinners
            // took one each and the rest wait here. Pass the work on, or a
            // burst of slow jobs would wait for those ahead of it to end.
            if (!queue_.empty() && sleepers_.load(std::memory_order_relaxed) > 0) wake_.notify_one();
        }
        job();
    }
}

}  // namespace server
