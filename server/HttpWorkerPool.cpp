#include "server/HttpWorkerPool.h"

#include <chrono>

namespace server {

namespace {
// Requests come close together under load: a worker that has just answered
// one looks for the next for a moment before it sleeps. Only a few at a
// time, as many workers wait on a database.
constexpr auto kSpinTime = std::chrono::microseconds(50);
constexpr int kMaxSpinners = 2;

WorkerPool<std::function<void()>>::Options options(int threads, int maxQueued) {
    WorkerPool<std::function<void()>>::Options o;
    o.threads = threads;
    o.maxQueued = static_cast<std::size_t>(maxQueued);
    o.spin = kSpinTime;
    o.maxSpinners = kMaxSpinners;
    return o;
}
}  // namespace

HttpWorkerPool::HttpWorkerPool(int threads, int maxQueued)
    : pool_(options(threads, maxQueued), [](std::span<std::function<void()>> jobs, int) {
          for (auto& job : jobs) job();
      }) {}

}  // namespace server
