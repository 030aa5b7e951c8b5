/*
 * Keeps one node of the object tree consistent while its name, tag, parent, active flag and
 * components change. Changes of name, tag, activity and parent bump version counters on the
 * Engine. setActive and setParent both recompute the subtree through refreshActive, then notify
 * the Engine only if this object's effective flag flipped.
 */
#include "platform/engine/GameObject.h"

#include "platform/engine/Engine.h"

#include <algorithm>

namespace engine {

GameObject::GameObject(Engine& engine, ObjectId id, std::string name)
    : engine_(engine), id_(id), name_(std::move(name)), transform_(*this) {}

GameObject::~GameObject() {
    // Later components may refer to earlier ones while they go.
    while (!components_.empty()) components_.pop_back();
}

void GameObject::setName(std::string name) {
    if (name == name_) return;
    name_ = std::move(name);
    ++engine_.namesVersion_;
}

void GameObject::setTag(std::string tag) {
    if (tag == tag_) return;
    tag_ = std::move(tag);
    ++engine_.namesVersion_;
}

// Sets this object's flag before recursing, because each child reads its parent's fresh value. An
// object with activeSelf_ true under an inactive parent gets false.
void GameObject::refreshActive() {
    ++engine_.activityVersion_;
    activeInHierarchy_ = activeSelf_ && (!parent_ || parent_->activeInHierarchy_);
    for (GameObject* child : children_) child->refreshActive();
}

void GameObject::setActive(bool active) {
    if (activeSelf_ == active) return;
    bool was = activeInHierarchy();
    activeSelf_ = active;
    refreshActive();
    bool now = activeInHierarchy();
    if (!was && now) engine_.activate(*this);
    if (was && !now) engine_.deactivate(*this);
}

void GameObject::setParent(GameObject* parent, bool keepWorld) {
    if (parent == parent_ || parent == this) return;
    for (GameObject* p = parent; p; p = p->parent_)
        if (p == this) return;  // would make a cycle
    // The world pose must be read while the old parent is still linked; once parent_ changes, it
    // could no longer be recovered for keepWorld.
    vec3 worldPos = transform_.position();
    quat worldRot = transform_.rotation();
    bool was = activeInHierarchy();
    ++engine_.structureVersion_;
    if (parent_) {
        auto& siblings = parent_->children_;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
    parent_ = parent;
    if (parent_) parent_->children_.push_back(this);
    transform_.changed();
    refreshActive();
    if (keepWorld) transform_.setPositionAndRotation(worldPos, worldRot);
    bool now = activeInHierarchy();
    if (!was && now) engine_.activate(*this);
    if (was && !now) engine_.deactivate(*this);
}

GameObject* GameObject::findChild(std::string_view path) const {
    const GameObject* node = this;
    // For "panel/text" the first pass finds child "panel" and leaves "text"; the second finds
    // "text" and empties the path. A missing part makes node null and ends the loop.
    while (!path.empty() && node) {
        std::size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        const GameObject* next = nullptr;
        for (GameObject* child : node->children_) {
            if (child->name_ == part) {
                next = child;
                break;
            }
        }
        node = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    // An empty path never leaves this object, which counts as not found.
    return const_cast<GameObject*>(node == this ? nullptr : node);
}

std::string GameObject::path() const {
    return parent_ ? parent_->path() + "/" + name_ : name_;
}

bool GameObject::carriedOver() const {
    for (const GameObject* o = this; o; o = o->parent_)
        if (o->carryOver_) return true;
    return false;
}

void GameObject::attach(std::unique_ptr<Component> component) {
    component->owner_ = this;
    components_.push_back(std::move(component));
    // Cached answers, including remembered nulls, may be outdated by the new component, so they go
    // before the Engine is told.
    lookupCache_.clear();
    listCache_.clear();
    engine_.componentAdded(*components_.back());
}

}  // namespace engine
