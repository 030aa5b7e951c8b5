/*
 * Collects callbacks and runs them in posting order from the engine's poll.
 */
#include "platform/services/MainThreadQueue.h"

#include "platform/engine/Engine.h"

namespace services {

void MainThreadQueue::hookIntoEngine() {
    hook_.attach([this] { flush(); });
}

void MainThreadQueue::post(std::function<void()> task) {
    tasks_.push_back(std::move(task));
    hookIntoEngine();
}

void MainThreadQueue::flush() {
    std::vector<std::function<void()>> now;
    // Emptying the member first lets a task post again without invalidating the loop.
    now.swap(tasks_);
    for (auto& task : now) task();
}

}  // namespace services
