// A fixed set of threads for handlers that may block (SQLite, files), with
// a bounded queue: the network threads hand a request over and go on
// serving other connections; past the queue limit the caller answers 503
// instead of letting waits grow without end.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace server {

class HttpWorkerPool {
public:
    HttpWorkerPool(int threads, int maxQueued);
    ~HttpWorkerPool();  // stops
    HttpWorkerPool(const HttpWorkerPool&) = delete;
    HttpWorkerPool& operator=(const HttpWorkerPool&) = delete;

    // Queues `job`; false (job dropped) when the queue is full or stopping.
    bool submit(std::function<void()> job);
    // Jobs waiting for a thread now.
    std::size_t queued() const { return queued_.load(std::memory_order_relaxed); }
    // Drops queued jobs, waits for running ones, joins the threads.
    void stop();

private:
    void run();

    const std::size_t maxQueued_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> queue_;
    std::atomic<std::size_t> queued_{0};  // queue_.size(), for spinning workers to watch without the lock
    std::atomic<int> sleepers_{0};        // workers waiting on wake_
    std::atomic<int> spinners_{0};        // workers looking for work before they sleep
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace server
