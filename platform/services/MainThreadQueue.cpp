#include "platform/services/MainThreadQueue.h"

#include "platform/engine/Engine.h"

namespace services {

void MainThreadQueue::hookIntoEngine() {
    engine::Engine* e = engine::Engine::tryCurrent();
    if (!e) return;  // tools without an engine call flush() themselves
    if (!hooked_.expired() && hookedEngine_ == e) return;
    auto token = std::make_shared<int>(0);
    hooked_ = token;
    hookedEngine_ = e;
    e->addPoller([this, token] { flush(); });
}

void MainThreadQueue::post(std::function<void()> task) {
    tasks_.push_back(std::move(task));
    hookIntoEngine();
}

void MainThreadQueue::flush() {
    std::vector<std::function<void()>> now;
    now.swap(tasks_);
    for (auto& task : now) task();
}

}  // namespace services
