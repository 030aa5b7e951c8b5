// A named, tagged object in a scene: a transform, a place in the hierarchy,
// an active flag and a list of components. Objects are created and owned by
// the Engine; components refer to each other through Ref (Ref.h).
#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/ObjectId.h"
#include "platform/engine/Transform.h"

#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

namespace engine {

class Engine;

class GameObject {
public:
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;
    ~GameObject();

    Engine& engine() const { return engine_; }
    ObjectId id() const { return id_; }

    const std::string& name() const { return name_; }
    void setName(std::string name);
    const std::string& tag() const { return tag_; }
    void setTag(std::string tag);
    bool compareTag(std::string_view tag) const { return tag_ == tag; }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void setActive(bool active);

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }

    GameObject* parent() const { return parent_; }
    const std::vector<GameObject*>& children() const { return children_; }
    // Re-parents; the world position and rotation stay when keepWorld is set.
    void setParent(GameObject* parent, bool keepWorld = true);
    // A descendant by relative path ("panel/text"), active or not.
    GameObject* findChild(std::string_view path) const;
    // Path from the root, names joined by '/'.
    std::string path() const;

    // Kept when another scene loads (applies to the whole subtree).
    bool carriedOver() const;
    // Marked for destruction at the end of this frame.
    bool destroyPending() const { return destroyPending_; }

    template <class T, class... Args>
    T& addComponent(Args&&... args) {
        auto component = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *component;
        attach(std::move(component));
        return ref;
    }

    // Answers (single and lists) are remembered per type until a component
    // is added: game code and the pointer dispatcher look their neighbours
    // up every frame.
    template <class T>
    T* getComponent() const {
        const std::type_info* key = &typeid(T);
        for (const auto& [type, found] : lookupCache_)
            if (type == key) return static_cast<T*>(found);
        T* result = nullptr;
        for (const auto& c : components_)
            if ((result = dynamic_cast<T*>(c.get()))) break;
        lookupCache_.emplace_back(key, static_cast<void*>(result));
        return result;
    }

    template <class T>
    std::vector<T*> getComponents() const {
        const std::vector<void*>& found = componentsOfType<T>();
        std::vector<T*> out;
        out.reserve(found.size());
        for (void* t : found) out.push_back(static_cast<T*>(t));
        return out;
    }

    // Whether pred holds for one of the components of type T, without the
    // list getComponents builds (hit tests ask this of every widget).
    template <class T, class Pred>
    bool anyComponent(Pred pred) const {
        for (void* t : componentsOfType<T>())
            if (pred(static_cast<T*>(t))) return true;
        return false;
    }

    // This object first, then descendants depth-first; inactive ones included
    // when includeInactive is set.
    template <class T>
    T* getComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy()) return nullptr;
        if (T* t = getComponent<T>()) return t;
        for (GameObject* child : children_)
            if (T* t = child->getComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }

    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

private:
    friend class Engine;
    GameObject(Engine& engine, ObjectId id, std::string name);

    template <class T>
    const std::vector<void*>& componentsOfType() const {
        const std::type_info* key = &typeid(T);
        for (const auto& [type, list] : listCache_)
            if (type == key) return list;
        std::vector<void*> list;
        for (const auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) list.push_back(static_cast<void*>(t));
        return listCache_.emplace_back(key, std::move(list)).second;
    }
    void attach(std::unique_ptr<Component> component);
    void refreshActive();  // recomputes activeInHierarchy_ for the subtree

    Engine& engine_;
    ObjectId id_;
    std::string name_;
    std::string tag_ = "Untagged";
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    bool carryOver_ = false;
    bool destroyPending_ = false;
    Transform transform_;
    GameObject* parent_ = nullptr;
    std::vector<GameObject*> children_;
    std::vector<std::unique_ptr<Component>> components_;
    mutable std::vector<std::pair<const std::type_info*, void*>> lookupCache_;
    mutable std::vector<std::pair<const std::type_info*, std::vector<void*>>> listCache_;
};

}  // namespace engine
