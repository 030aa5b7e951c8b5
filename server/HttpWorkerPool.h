// A fixed set of threads for handlers that may block (SQLite, files), with
// a bounded queue: the network threads hand a request over and go on
// serving other connections; past the queue limit the caller answers 503
// instead of letting waits grow without end.
#pragma once

#include "server/WorkerPool.h"

#include <functional>

namespace server {

class HttpWorkerPool {
public:
    HttpWorkerPool(int threads, int maxQueued);
    HttpWorkerPool(const HttpWorkerPool&) = delete;
    HttpWorkerPool& operator=(const HttpWorkerPool&) = delete;

    // Queues `job`; false (job dropped) when the queue is full or stopping.
    bool submit(std::function<void()> job) { return pool_.submit(std::move(job)); }
    // Jobs waiting for a thread now.
    std::size_t queued() const { return pool_.queued(); }
    // Drops queued jobs, waits for running ones, joins the threads.
    void stop() { pool_.stop(); }

private:
    WorkerPool<std::function<void()>> pool_;
};

}  // namespace server
