/*
 * Switches scenes in two steps: load only records a checked name, and applyPending later tears
 * down the old objects, builds the new scene and tells the listeners. loadNow runs both steps at
 * once. Registered builders take precedence over the fallback.
 */
#include "platform/engine/SceneManager.h"

#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"

#include <algorithm>

namespace engine {

int SceneManager::buildIndexOf(const std::string& name) const {
    auto it = std::find(buildList_.begin(), buildList_.end(), name);
    return it == buildList_.end() ? -1 : static_cast<int>(it - buildList_.begin());
}

std::string SceneManager::nameAt(int buildIndex) const {
    if (buildIndex < 0 || buildIndex >= static_cast<int>(buildList_.size())) return {};
    return buildList_[static_cast<std::size_t>(buildIndex)];
}

// Without a fallbackCanBuild_ check, a fallback accepts every name, so build can still fail later.
bool SceneManager::canBuild(const std::string& name) const {
    if (builders_.count(name) > 0) return true;
    return fallback_ && (!fallbackCanBuild_ || fallbackCanBuild_(name));
}

bool SceneManager::load(const std::string& name) {
    if (name.empty() || !canBuild(name)) {
        log::error("scene: no scene named \"" + name + "\" can be built");
        return false;
    }
    // A second load before applyPending replaces the first request.
    pending_ = name;
    return true;
}

bool SceneManager::load(int buildIndex) {
    std::string name = nameAt(buildIndex);
    if (name.empty()) {
        log::error("scene: no scene at build position " + std::to_string(buildIndex));
        return false;
    }
    return load(name);
}

bool SceneManager::loadNow(const std::string& name) {
    if (!load(name)) return false;
    applyPending();
    return active_.name == name;
}

int SceneManager::addLoadedListener(LoadedListener listener) {
    int id = nextListener_++;
    listeners_.emplace(id, std::move(listener));
    return id;
}

void SceneManager::removeLoadedListener(int id) { listeners_.erase(id); }

bool SceneManager::build(const std::string& name) {
    auto it = builders_.find(name);
    if (it != builders_.end()) {
        it->second(engine_);
        return true;
    }
    return fallback_ && fallback_(engine_, name);
}

void SceneManager::applyPending() {
    if (!pending_) return;
    std::string name = *pending_;
    // Cleared before building, so a load called by a builder or listener stays pending for the
    // next applyPending instead of being lost.
    pending_.reset();
    engine_.destroyAllExceptCarried();
    {
        Engine::BuildScope scope(engine_);
        if (!build(name)) {
            log::error("scene: building \"" + name + "\" failed; the scene is empty");
        }
        // Set before the listeners run, as they receive active_. The index is -1 for a scene
        // outside the build list.
        active_ = {name, buildIndexOf(name)};
    }
    log::info("scene: loaded \"" + name + "\"");
    // Iterating the copy keeps iterators valid; a listener added meanwhile is first called at the
    // next load.
    auto listeners = listeners_;  // a listener may remove itself
    for (auto& [id, listener] : listeners) listener(active_);
}

}  // namespace engine
