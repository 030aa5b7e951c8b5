// A list of listeners for one widget event (a click, a value change). The
// widget calls invoke(); listeners added or removed during an invoke take
// effect from the next one, so a handler may safely rewire its own button.
#pragma once

#include <functional>
#include <map>
#include <utility>

namespace ui {

template <class... Args>
class Event {
public:
    using Listener = std::function<void(Args...)>;

    int addListener(Listener listener) {
        int id = nextId_++;
        listeners_.emplace(id, std::move(listener));
        return id;
    }
    void removeListener(int id) { listeners_.erase(id); }
    void removeAllListeners() { listeners_.clear(); }
    std::size_t listenerCount() const { return listeners_.size(); }

    void invoke(Args... args) const {
        auto snapshot = listeners_;
        for (auto& [id, listener] : snapshot) listener(args...);
    }

private:
    std::map<int, Listener> listeners_;
    int nextId_ = 1;
};

}  // namespace ui
