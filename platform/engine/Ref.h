// Weak references between objects and components. A Ref reads as empty once
// its object has been destroyed, so "the object no longer exists" is a normal
// answer, never a dangling pointer. Hold Refs, not raw pointers, across frames.
#pragma once

#include "platform/engine/GameObject.h"

#include <type_traits>

namespace engine {

// True while the object with this id exists in the current engine.
bool isAlive(ObjectId id);

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) : ptr_(target) {
        if constexpr (std::is_base_of_v<GameObject, T>) {
            if (target) id_ = target->id();
        } else {
            if (target) id_ = target->gameObject().id();
        }
    }

    T* get() const { return ptr_ && isAlive(id_) ? ptr_ : nullptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    void reset() { *this = Ref(); }
    ObjectId id() const { return id_; }

    friend bool operator==(const Ref& a, const Ref& b) { return a.get() == b.get(); }

private:
    ObjectId id_{};
    T* ptr_ = nullptr;
};

using ObjectRef = Ref<GameObject>;

}  // namespace engine
