/*
 * Holds the component calls that reach into the owning object and the engine, chiefly switching a
 * component on and off with paired onEnable and onDisable calls.
 */
#include "platform/engine/Component.h"

#include "platform/engine/Engine.h"

namespace engine {

Transform& Component::transform() const { return owner_->transform(); }

Engine& Component::engine() const { return owner_->engine(); }

bool Component::isActiveAndEnabled() const { return enabled_ && owner_->activeInHierarchy(); }

void Component::setEnabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    ++owner_->engine().activityVersion_;
    // Only the flag changes here; awakeComponent() calls onEnable once the object is active.
    if (!awoken_ || !owner_->activeInHierarchy()) return;
    if (on && !enabledCalled_) {
        enabledCalled_ = true;
        onEnable();
    } else if (!on && enabledCalled_) {
        enabledCalled_ = false;
        onDisable();
    }
}

void Component::noteEmptyHook(unsigned hook) {
    if (emptyHooks_ & hook) return;
    // An override that calls the base hook sets this bit too, and so drops out of the engine's
    // next hook list.
    emptyHooks_ |= hook;
    owner_->engine().hookListsStale_ = true;
}

void Component::startRoutine(Routine routine) { engine().startRoutine(owner_->id(), std::move(routine)); }

}  // namespace engine
