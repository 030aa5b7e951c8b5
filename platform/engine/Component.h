// Base of every scene component. The engine calls the lifecycle hooks in the
// frame order (see Engine.h): awake when the object first becomes active,
// start before the component's first update, then fixedUpdate / update /
// lateUpdate each frame, onDestroy when its object is destroyed.
#pragma once

#include "platform/engine/Contacts.h"
#include "platform/engine/Routine.h"

namespace engine {

class Engine;
class GameObject;
class Transform;

class Component {
public:
    virtual ~Component() = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    GameObject& gameObject() const { return *owner_; }
    Transform& transform() const;
    Engine& engine() const;

    bool enabled() const { return enabled_; }
    void setEnabled(bool on);
    // Enabled and on an object that is active in the hierarchy.
    bool isActiveAndEnabled() const;

    // Lifecycle. start() is public: other components may call it to refresh.
    virtual void awake() {}
    virtual void onEnable() {}
    virtual void start() {}
    // The empty defaults note that they are empty, so the engine stops
    // calling them on this component (see Engine::forEachHook).
    virtual void fixedUpdate() { noteEmptyHook(kFixedUpdateHook); }
    virtual void update() { noteEmptyHook(kUpdateHook); }
    virtual void lateUpdate() { noteEmptyHook(kLateUpdateHook); }
    virtual void onDisable() {}
    virtual void onDestroy() {}

    // Physics notifications (delivered on the main thread, see Engine.h).
    virtual void onControllerColliderHit(const ControllerHit&) {}
    virtual void onCollisionEnter(const Collision&) {}
    virtual void onCollisionStay(const Collision&) {}
    virtual void onCollisionExit(const Collision&) {}
    virtual void onTriggerEnter(GameObject&) {}
    virtual void onTriggerExit(GameObject&) {}

    // Runs a timed routine owned by this component's object: it stops when
    // the object is destroyed. The routine runs at once up to its first wait.
    void startRoutine(Routine routine);

protected:
    Component() = default;

private:
    friend class GameObject;
    friend class Engine;

    static constexpr unsigned kFixedUpdateHook = 1u << 0;
    static constexpr unsigned kUpdateHook = 1u << 1;
    static constexpr unsigned kLateUpdateHook = 1u << 2;
    void noteEmptyHook(unsigned hook);
    unsigned emptyHooks_ = 0;  // per-frame hooks known to be the empty defaults
    GameObject* owner_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool enabledCalled_ = false;  // onEnable ran and onDisable has not
};

}  // namespace engine
