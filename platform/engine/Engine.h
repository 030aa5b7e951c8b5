// The engine: owns every game object, runs the frame, keeps time, scenes and
// routines. One engine is current per process (tests create their own).
//
// A frame, in this order (game code relies on it):
//   1. Poll the platform: input, finished web requests, room messages.
//   2. Fixed steps, as many as the accumulated scaled time allows (capped):
//      every component's fixedUpdate, then one physics step, then contact and
//      trigger callbacks (the physics stepper delivers them).
//   3. Every component's update, then routines resume.
//   4. Every component's lateUpdate (the player's movement runs here).
//   5. Render, if a renderer is attached.
//   6. End of frame: pending destroys, then a pending scene load.
// Components start before their first fixedUpdate or update. Objects
// created during a phase join in from the next phase.
#pragma once

#include "platform/engine/GameObject.h"
#include "platform/engine/Ref.h"
#include "platform/engine/SceneManager.h"
#include "platform/engine/Time.h"

#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Engine {
public:
    using Hook = std::function<void()>;
    using PhysicsStepper = std::function<void(float stepSeconds)>;
    using ResourceBuilder = std::function<void(GameObject& root)>;

    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    static Engine& current();
    static Engine* tryCurrent();

    // --- Objects ---
    GameObject& createObject(std::string name, GameObject* parent = nullptr);
    // Builds a named resource (a template of objects and components) at a
    // position and rotation; nullptr when no such resource is registered.
    GameObject* instantiate(const std::string& resource, const vec3& position, const quat& rotation);
    void registerResource(const std::string& name, ResourceBuilder builder);
    bool hasResource(const std::string& name) const { return resources_.count(name) > 0; }
    // Destroys the object and its subtree at the end of the frame.
    void destroy(GameObject& object);
    // Keeps the object (and its subtree) across scene loads.
    void dontDestroyOnLoad(GameObject& object);

    GameObject* resolve(ObjectId id) const;
    // By name, or by path from a root ("gameCanvas/hitSplash"); active
    // objects only, like a player would see them.
    GameObject* find(std::string_view nameOrPath) const;
    // The same, inactive objects included.
    GameObject* findIncludingInactive(std::string_view nameOrPath) const;
    GameObject* findWithTag(std::string_view tag) const;
    std::vector<GameObject*> findAllWithTag(std::string_view tag) const;

    template <class T>
    T* findObjectOfType(bool includeInactive = false) const {
        for (const auto& o : objects_) {
            if ((!includeInactive && !o->activeInHierarchy()) || isRetired(*o)) continue;
            if (T* t = o->getComponent<T>()) return t;
        }
        return nullptr;
    }
    template <class T>
    std::vector<T*> findObjectsOfType(bool includeInactive = false) const {
        std::vector<T*> out;
        for (const auto& o : objects_) {
            if ((!includeInactive && !o->activeInHierarchy()) || isRetired(*o)) continue;
            for (T* t : o->getComponents<T>()) out.push_back(t);
        }
        return out;
    }
    std::size_t objectCount() const { return objects_.size(); }
    // Changes whenever an object is created, destroyed or re-parented or a
    // component is added: caches of what the scene holds compare it.
    std::uint64_t structureVersion() const { return structureVersion_; }
    // Every live object, in creation order.
    const std::vector<std::unique_ptr<GameObject>>& objects() const { return objects_; }

    // --- Scenes, time, routines ---
    SceneManager& scenes() { return scenes_; }
    const SceneManager& scenes() const { return scenes_; }
    Time& time() { return time_; }
    const Time& time() const { return time_; }
    void startRoutine(ObjectId owner, Routine routine);
    std::size_t routineCount() const { return routines_.size(); }

    // --- Platform hooks ---
    int addPoller(Hook hook);  // frame step 1
    void removePoller(int id);
    void setPhysicsStepper(PhysicsStepper stepper) { physicsStepper_ = std::move(stepper); }
    void setRenderer(Hook renderer) { renderer_ = std::move(renderer); }
    // Called when an object is about to be freed (after its onDestroy).
    int addDestroyListener(std::function<void(GameObject&)> listener);
    void removeDestroyListener(int id);

    // --- The frame ---
    void runFrame(double unscaledDt);
    // Headless: n frames of a fixed frame time, for reproducible runs.
    void runFrames(int n, double unscaledDt = 1.0 / 60.0);
    // Set by a quit request (the back key on the menu); the main loop ends.
    void requestQuit() { quitRequested_ = true; }
    bool quitRequested() const { return quitRequested_; }

    // While a builder or resource runs, awake waits until it has finished,
    // so every object of the scene or template exists when awake runs.
    class BuildScope {
    public:
        explicit BuildScope(Engine& e);
        ~BuildScope();
        BuildScope(const BuildScope&) = delete;
        BuildScope& operator=(const BuildScope&) = delete;

    private:
        Engine& engine_;
    };

private:
    friend class GameObject;
    friend class Component;
    friend class SceneManager;

    std::uint64_t structureVersion_ = 0;
    std::uint64_t namesVersion_ = 0;  // moves on when an object's name or tag changes
    // Moves on when a component is enabled or disabled or an object's
    // active state is recomputed: what may let a waiting component start.
    std::uint64_t activityVersion_ = 0;

    struct ScheduledRoutine {
        ObjectId owner;
        Routine routine;
        std::int64_t startedFrame;  // its first wait counts from the next frame
    };

    void componentAdded(Component& c);
    void activate(GameObject& object);          // awake/enable the subtree
    void deactivate(GameObject& object);        // disable the subtree
    void awakeComponent(Component& c);
    void startPending();
    // Calls fn on every live, enabled, awoken component of every active
    // object in creation order, as a walk over every object would; `hook`
    // (a Component::k...Hook bit) leaves out components whose hook is the
    // empty default, from a list of the active objects' components kept
    // while the scene's structure and what is active hold.
    template <class Fn>
    void forEachHook(unsigned hook, Fn fn);
    // The walk itself, from one object on (objectCount: objects_.size()
    // when the pass began).
    template <class Fn>
    void walkComponents(std::size_t firstObject, std::size_t objectCount, Fn fn);
    struct HookEntry {
        GameObject* object;
        Component* component;
        std::uint32_t objectIndex;
        std::uint32_t componentIndex;
        std::uint32_t componentCount;  // of its object, when the list was made
    };
    struct HookList {
        std::vector<HookEntry> entries;
        std::uint64_t structureVersion = ~std::uint64_t{0};
        std::uint64_t activityVersion = ~std::uint64_t{0};
        bool stale = true;
    };
    HookList& hookList(unsigned hook);

    // Answers of find, findIncludingInactive and findWithTag, kept while
    // nothing they depend on changed (the scene's structure, what is
    // active, names and tags): game code asks for the same few names on
    // every frame.
    enum class Lookup { Find, FindIncludingInactive, FindWithTag };
    struct LookupCache {
        std::uint64_t structure = ~std::uint64_t{0};
        std::uint64_t activity = ~std::uint64_t{0};
        std::uint64_t names = ~std::uint64_t{0};
        std::vector<std::pair<std::string, GameObject*>> answers;
    };
    template <class Compute>
    GameObject* cachedLookup(Lookup kind, std::string_view key, Compute compute) const;
    mutable LookupCache lookupCaches_[3];
    void runFixedSteps();
    void resumeRoutines();
    void destroyPending();
    void destroyNow(GameObject& object);
    void freeDying();
    // Destroyed in the batch being torn down: its id no longer resolves.
    bool isRetired(const GameObject& object) const;
    void destroyAllExceptCarried();

    std::vector<std::unique_ptr<GameObject>> objects_;
    struct Slot {
        GameObject* object = nullptr;
        std::uint32_t generation = 1;
    };
    std::vector<Slot> slots_;
    std::vector<std::uint32_t> freeSlots_;
    std::vector<GameObject*> toDestroy_;
    std::vector<GameObject*> dying_;  // destroyed this batch, freed at its end
    std::vector<Component*> pendingAwake_;
    std::vector<Component*> unstarted_;  // awoken, start not yet run
    // After a pass of startPending(): how many components it left waiting
    // (disabled or inactive) and activityVersion_ then. Nothing new and
    // nothing enabled or activated since: the next pass would start none.
    static constexpr std::size_t kRescan = static_cast<std::size_t>(-1);
    std::size_t waitingCount_ = kRescan;
    std::uint64_t waitingVersion_ = 0;
    std::vector<int> pollIds_;  // reused by runFrame
    HookList hookLists_[3];     // fixedUpdate, update, lateUpdate
    bool hookListsStale_ = false;  // a component found one of its hooks empty
    int hookPassDepth_ = 0;
    int buildDepth_ = 0;

    std::map<std::string, ResourceBuilder> resources_;
    SceneManager scenes_;
    Time time_;
    std::list<ScheduledRoutine> routines_;
    std::map<int, Hook> pollers_;
    std::map<int, std::function<void(GameObject&)>> destroyListeners_;
    int nextHookId_ = 1;
    PhysicsStepper physicsStepper_;
    Hook renderer_;
    bool quitRequested_ = false;
    Engine* previous_ = nullptr;
};

}  // namespace engine
