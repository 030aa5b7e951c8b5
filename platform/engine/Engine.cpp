/*
 * Runs the game objects' lives and the frame loop that drives them. Objects are held in creation
 * order and named by ids made of a slot and a generation, so an id kept too long resolves to null.
 * Components pass from awake through a waiting list to start, and the per-frame hooks then reach
 * those that have started. Destroying only marks and queues; the callbacks, the retiring of ids
 * and the freeing happen later, in batches. Version counters for structure, activity and names
 * tell the lookup caches, hook lists and waiting list when to look again.
 */
#include "platform/engine/Engine.h"

#include "platform/engine/Log.h"

#include <algorithm>
#include <cassert>

namespace engine {

namespace {
// Each engine remembers the one it replaced in previous_ and puts it back when destroyed, so
// nested engines must be destroyed in reverse order of creation.
Engine* g_current = nullptr;

// Walks an object and its descendants, parents first.
template <class Fn>
void walk(GameObject& object, Fn fn) {
    fn(object);
    auto children = object.children();  // a callback may re-parent
    for (GameObject* child : children) walk(*child, fn);
}
}  // namespace

bool isAlive(ObjectId id) {
    Engine* e = Engine::tryCurrent();
    return e && e->resolve(id) != nullptr;
}

Engine::Engine() : scenes_(*this), previous_(g_current) { g_current = this; }

Engine::~Engine() {
    // Destroy everything with the usual callbacks, then free.
    routines_.clear();
    // Only roots are queued, as destroy() takes the whole subtree. g_current stays set until the
    // end, so the callbacks can still use Engine::current().
    for (auto& o : objects_)
        if (!o->parent()) destroy(*o);
    destroyPending();
    objects_.clear();
    g_current = previous_;
}

Engine& Engine::current() {
    assert(g_current && "no engine is running");
    return *g_current;
}

Engine* Engine::tryCurrent() { return g_current; }

// --- Objects ---------------------------------------------------------------

GameObject& Engine::createObject(std::string name, GameObject* parent) {
    ++structureVersion_;
    std::uint32_t index;
    if (!freeSlots_.empty()) {
        index = freeSlots_.back();
        freeSlots_.pop_back();
    } else {
        index = static_cast<std::uint32_t>(slots_.size());
        slots_.push_back({});
    }
    // A reused slot carries a raised generation: after object {3, 1} is destroyed, the next one in
    // slot 3 is {3, 2}, and the old id no longer matches in resolve().
    ObjectId id{index, slots_[index].generation};
    objects_.push_back(std::unique_ptr<GameObject>(new GameObject(*this, id, std::move(name))));
    GameObject& object = *objects_.back();
    slots_[index].object = &object;
    if (parent) object.setParent(parent, false);
    return object;
}

void Engine::registerResource(const std::string& name, ResourceBuilder builder) {
    resources_[name] = std::move(builder);
}

GameObject* Engine::instantiate(const std::string& resource, const vec3& position, const quat& rotation) {
    auto it = resources_.find(resource);
    if (it == resources_.end()) {
        log::error("engine: no resource named \"" + resource + "\"");
        return nullptr;
    }
    // Holds back awake until the builder has filled the root. If this is the outermost scope, the
    // awakes run before the caller gets the pointer; inside another build they wait for that one.
    BuildScope scope(*this);
    GameObject& root = createObject(resource);
    root.transform().setPositionAndRotation(position, rotation);
    it->second(root);
    return &root;
}

void Engine::destroy(GameObject& object) {
    if (object.destroyPending_) return;
    // The whole subtree is marked, but only its top is queued. Until the batch runs, the objects
    // still resolve and lookups can still return them.
    walk(object, [](GameObject& o) { o.destroyPending_ = true; });
    toDestroy_.push_back(&object);
}

void Engine::dontDestroyOnLoad(GameObject& object) {
    // destroyAllExceptCarried() looks at roots only, so the mark has to go on the root; the whole
    // tree around the object is kept with it.
    GameObject* root = &object;
    while (root->parent()) root = root->parent();
    root->carryOver_ = true;
}

GameObject* Engine::resolve(ObjectId id) const {
    if (!id.valid() || id.index >= slots_.size()) return nullptr;
    const Slot& slot = slots_[id.index];
    return slot.generation == id.generation ? slot.object : nullptr;
}

namespace {
template <class IsRetired>
GameObject* findIn(const std::vector<std::unique_ptr<GameObject>>& objects, std::string_view nameOrPath,
                   bool includeInactive, IsRetired retired) {
    std::size_t slash = nameOrPath.find('/');
    if (slash == std::string_view::npos) {
        for (const auto& o : objects) {
            if (o->name() == nameOrPath && (includeInactive || o->activeInHierarchy()) && !retired(*o))
                return o.get();
        }
        return nullptr;
    }
    std::string_view rootName = nameOrPath.substr(0, slash);
    std::string_view rest = nameOrPath.substr(slash + 1);
    // "a/b/c" looks for a root named a and asks it for b/c. If that root gives no match, later
    // roots of the same name are tried.
    for (const auto& o : objects) {
        if (o->parent() || o->name() != rootName || retired(*o)) continue;
        GameObject* hit = o->findChild(rest);
        if (hit && (includeInactive || hit->activeInHierarchy())) return hit;
    }
    return nullptr;
}
}  // namespace

template <class Compute>
GameObject* Engine::cachedLookup(Lookup kind, std::string_view key, Compute compute) const {
    constexpr std::size_t kMaxAnswers = 32;
    LookupCache& cache = lookupCaches_[static_cast<int>(kind)];
    if (cache.structure != structureVersion_ || cache.activity != activityVersion_ || cache.names != namesVersion_) {
        cache.answers.clear();
        cache.structure = structureVersion_;
        cache.activity = activityVersion_;
        cache.names = namesVersion_;
    }
    for (const auto& [k, answer] : cache.answers)
        if (k == key) return answer;
    GameObject* answer = compute();
    // A null answer is stored as well, so asking again for a missing name costs no scan. Past 32
    // answers, new ones are computed but not stored until a version changes.
    if (cache.answers.size() < kMaxAnswers) cache.answers.emplace_back(std::string(key), answer);
    return answer;
}

GameObject* Engine::find(std::string_view nameOrPath) const {
    return cachedLookup(Lookup::Find, nameOrPath, [&] {
        return findIn(objects_, nameOrPath, false, [this](const GameObject& o) { return isRetired(o); });
    });
}

GameObject* Engine::findIncludingInactive(std::string_view nameOrPath) const {
    return cachedLookup(Lookup::FindIncludingInactive, nameOrPath, [&] {
        return findIn(objects_, nameOrPath, true, [this](const GameObject& o) { return isRetired(o); });
    });
}

GameObject* Engine::findWithTag(std::string_view tag) const {
    return cachedLookup(Lookup::FindWithTag, tag, [&]() -> GameObject* {
        for (const auto& o : objects_)
            if (o->tag() == tag && o->activeInHierarchy() && !isRetired(*o)) return o.get();
        return nullptr;
    });
}

std::vector<GameObject*> Engine::findAllWithTag(std::string_view tag) const {
    std::vector<GameObject*> out;
    for (const auto& o : objects_)
        if (o->tag() == tag && o->activeInHierarchy() && !isRetired(*o)) out.push_back(o.get());
    return out;
}

// --- Lifecycle -------------------------------------------------------------

Engine::BuildScope::BuildScope(Engine& e) : engine_(e) { ++engine_.buildDepth_; }

Engine::BuildScope::~BuildScope() {
    // Only the outermost scope wakes anything. The depth is already 0 here, so a component that an
    // awake adds to an active object wakes at once instead of joining the queue.
    if (--engine_.buildDepth_ > 0) return;
    // Awake in creation order, now that the whole scene or template exists.
    while (!engine_.pendingAwake_.empty()) {
        // Taken out first because an awake can open its own build scope, which fills and drains
        // pendingAwake_ while this loop runs.
        auto pending = std::move(engine_.pendingAwake_);
        engine_.pendingAwake_.clear();
        for (Component* c : pending) {
            // An object switched off since it was queued is passed over; activate() wakes it
            // later. A component queued twice is woken once, as awakeComponent() checks awoken_.
            if (c->gameObject().activeInHierarchy()) engine_.awakeComponent(*c);
        }
    }
}

void Engine::componentAdded(Component& c) {
    ++structureVersion_;
    if (!c.gameObject().activeInHierarchy()) return;  // wakes when activated
    if (buildDepth_ > 0)
        pendingAwake_.push_back(&c);
    else
        awakeComponent(c);
}

void Engine::awakeComponent(Component& c) {
    if (!c.awoken_) {
        // Set before the callback so that activation from inside awake() can't wake the component
        // again. Entering unstarted_ first also puts it ahead of components that its own awake
        // creates.
        c.awoken_ = true;
        unstarted_.push_back(&c);
        waitingCount_ = kRescan;
        c.awake();
    }
    // Tested afresh because awake() may have disabled the component, deactivated its object, or
    // already caused onEnable through setEnabled().
    if (c.enabled_ && !c.enabledCalled_ && c.gameObject().activeInHierarchy()) {
        c.enabledCalled_ = true;
        c.onEnable();
    }
}

void Engine::activate(GameObject& object) {
    walk(object, [this](GameObject& o) {
        if (!o.activeInHierarchy()) return;
        for (std::size_t i = 0; i < o.components_.size(); ++i) {
            Component& c = *o.components_[i];
            if (buildDepth_ > 0 && !c.awoken_)
                pendingAwake_.push_back(&c);
            else
                awakeComponent(c);
        }
    });
}

void Engine::deactivate(GameObject& object) {
    walk(object, [](GameObject& o) {
        for (std::size_t i = 0; i < o.components_.size(); ++i) {
            Component& c = *o.components_[i];
            // enabledCalled_ decides rather than enabled_, so onDisable goes only to components
            // whose onEnable ran.
            if (c.enabledCalled_) {
                c.enabledCalled_ = false;
                c.onDisable();
            }
        }
    });
}

template <class Fn>
void Engine::walkComponents(std::size_t firstObject, std::size_t objectCount, Fn fn) {
    // Indices, not iterators: a callback may create objects or components,
    // which join in from the next phase.
    for (std::size_t i = firstObject; i < objectCount && i < objects_.size(); ++i) {
        GameObject* o = objects_[i].get();
        // Destruction is checked once per object: if a component's callback destroys its own
        // object, the components after it still get this call. Deactivation stops them at once.
        if (o->destroyPending_ || !o->activeInHierarchy()) continue;
        std::size_t componentCount = o->components_.size();
        for (std::size_t j = 0; j < componentCount; ++j) {
            Component& c = *o->components_[j];
            if (c.enabled_ && c.awoken_) fn(c);
            if (!o->activeInHierarchy()) break;  // the callback deactivated its object
        }
    }
}

Engine::HookList& Engine::hookList(unsigned hook) {
    const std::size_t slot = hook == Component::kFixedUpdateHook ? 0 : hook == Component::kUpdateHook ? 1 : 2;
    if (hookListsStale_) {
        for (HookList& l : hookLists_) l.stale = true;
        hookListsStale_ = false;
    }
    HookList& list = hookLists_[slot];
    if (!list.stale && list.structureVersion == structureVersion_ && list.activityVersion == activityVersion_)
        return list;
    list.entries.clear();
    for (std::size_t i = 0; i < objects_.size(); ++i) {
        GameObject* o = objects_[i].get();
        // Destroyed ones go at the end of the frame; inactive ones would be
        // passed over (becoming active changes activityVersion_).
        if (o->destroyPending_ || !o->activeInHierarchy()) continue;
        const std::size_t count = o->components_.size();
        for (std::size_t j = 0; j < count; ++j) {
            Component* c = o->components_[j].get();
            if (c->emptyHooks_ & hook) continue;
            // Components not yet awoken are listed too, because setting awoken_ moves no version;
            // the pass tests the flags just before each call.
            list.entries.push_back({o, c, static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(j),
                                    static_cast<std::uint32_t>(count)});
        }
    }
    list.structureVersion = structureVersion_;
    list.activityVersion = activityVersion_;
    list.stale = false;
    return list;
}

template <class Fn>
void Engine::forEachHook(unsigned hook, Fn fn) {
    // Most components of a scene (colliders, rectangles, graphics) have
    // nothing to do each frame; walking every object for the few that do
    // cost more than their work. The list skips them and gives the same
    // calls in the same order as walkComponents. A pass inside a pass (a
    // callback running a frame) walks, so the list it reads stays put.
    if (hookPassDepth_ > 0) {
        walkComponents(0, objects_.size(), fn);
        return;
    }
    struct Depth {
        int& depth;
        explicit Depth(int& d) : depth(d) { ++depth; }
        ~Depth() { --depth; }
    } depth(hookPassDepth_);
    const HookList& list = hookList(hook);
    const std::size_t objectCount = objects_.size();
    const std::uint64_t version = structureVersion_;
    const std::uint64_t activity = activityVersion_;
    const GameObject* current = nullptr;
    bool skip = false;
    for (const HookEntry& h : list.entries) {
        if (h.object != current) {
            current = h.object;
            skip = current->destroyPending_ || !current->activeInHierarchy();
        } else if (!skip && !current->activeInHierarchy()) {
            skip = true;  // a callback deactivated its object
        }
        if (skip) continue;
        Component& c = *h.component;
        if (c.enabled_ && c.awoken_) fn(c);
        // A hook found empty moves neither version, so it doesn't end the use of this list; it
        // only shortens the next one.
        if (structureVersion_ != version || activityVersion_ != activity) {
            // The callback changed what the scene holds or what is active
            // (the list may be out of date): finish as the walk over every
            // object would.
            GameObject* o = h.object;
            if (o->activeInHierarchy()) {
                // For an entry at object 4, component 1 of 3, this calls component 2, and the walk
                // below goes on from object 5. The stored count leaves out components the callback
                // added.
                for (std::size_t j = h.componentIndex + 1; j < h.componentCount; ++j) {
                    Component& next = *o->components_[j];
                    if (next.enabled_ && next.awoken_) fn(next);
                    if (!o->activeInHierarchy()) break;
                }
            }
            walkComponents(h.objectIndex + 1, objectCount, fn);
            return;
        }
    }
}

void Engine::startPending() {
    if (unstarted_.empty()) return;
    if (unstarted_.size() == waitingCount_ && activityVersion_ == waitingVersion_) return;
    // Read before the starts run: if a start enables or activates something, the stored version is
    // already behind and the next call looks again.
    const std::uint64_t version = activityVersion_;
    // A start may wake further components; they wait for the next call.
    std::vector<Component*> waiting = std::move(unstarted_);
    unstarted_.clear();
    std::vector<Component*> later;
    for (Component* c : waiting) {
        GameObject& o = c->gameObject();
        if (o.destroyPending_) continue;
        if (!c->enabled_ || !o.activeInHierarchy()) {
            later.push_back(c);  // starts once enabled and active
            continue;
        }
        c->started_ = true;
        c->start();
    }
    // Those left over go ahead of components woken during this pass, which keeps the order of
    // waking. If 2 are left and a start woke 1, the size is 3 against a count of 2, so the next
    // call scans again.
    unstarted_.insert(unstarted_.begin(), later.begin(), later.end());
    waitingCount_ = later.size();
    waitingVersion_ = version;
}

void Engine::runFixedSteps() {
    const double step = time_.fixedDeltaTime_;
    time_.fixedAccumulator_ += time_.deltaTime_;
    int steps = 0;
    // With a step of 0.02 and 0.05 accumulated, two steps run and 0.01 carries over. The small
    // allowance counts a sum that rounding left just short of a step; the tiny negative rest this
    // can leave is cleared below.
    while (time_.fixedAccumulator_ + step * 1e-6 >= step) {
        if (steps == time_.maxFixedSteps_) {
            time_.fixedAccumulator_ = 0.0;  // drop what a slow frame could not catch up
            break;
        }
        time_.inFixedStep_ = true;
        forEachHook(Component::kFixedUpdateHook, [](Component& c) {
            if (c.started_) c.fixedUpdate();
        });
        // Runs with inFixedStep_ still set, so callbacks sent from the stepper count as part of
        // the fixed step.
        if (physicsStepper_) physicsStepper_(time_.fixedDeltaTime_);
        time_.inFixedStep_ = false;
        time_.fixedAccumulator_ -= step;
        ++steps;
    }
    if (time_.fixedAccumulator_ < 0.0) time_.fixedAccumulator_ = 0.0;
}

void Engine::startRoutine(ObjectId owner, Routine routine) {
    if (routine.done()) return;
    routines_.push_back({owner, std::move(routine), time_.frameCount_});
}

void Engine::resumeRoutines() {
    const double scaled = time_.deltaTime_;
    const double real = time_.unscaledDeltaTime_;
    std::size_t count = routines_.size();  // routines started while resuming wait for the next frame
    // A list keeps this iterator valid when a tick starts another routine, which is appended
    // behind the first count entries. i counts erased entries too, so the loop stops before the
    // appended ones.
    auto it = routines_.begin();
    for (std::size_t i = 0; i < count && it != routines_.end(); ++i) {
        GameObject* owner = resolve(it->owner);
        if (!owner || owner->destroyPending_) {
            it = routines_.erase(it);
            continue;
        }
        if (it->startedFrame == time_.frameCount_) {  // the frame it started on does not count
            ++it;
            continue;
        }
        if (it->routine.tick(scaled, real))
            it = routines_.erase(it);
        else
            ++it;
    }
}

// Runs the subtree's callbacks and retires its ids; the objects stay in
// memory (and in objects_, hidden from lookups) until freeDying(), which
// frees a whole batch in one pass: destroying n objects costs O(n), not
// O(n) per object.
void Engine::destroyNow(GameObject& root) {
    ++structureVersion_;
    const std::size_t first = dying_.size();
    walk(root, [&](GameObject& o) { dying_.push_back(&o); });
    // The callbacks of the whole subtree run before its ids are retired, so during onDisable and
    // onDestroy its objects can still resolve one another.
    for (std::size_t k = first; k < dying_.size(); ++k) {
        GameObject* o = dying_[k];
        for (std::size_t i = 0; i < o->components_.size(); ++i) {
            Component& c = *o->components_[i];
            if (c.enabledCalled_) {
                c.enabledCalled_ = false;
                c.onDisable();
            }
            if (c.awoken_) c.onDestroy();
        }
        // Copied so that a listener may add or remove listeners while being called; such a change
        // applies from the next object.
        auto listeners = destroyListeners_;
        for (auto& [id, listener] : listeners) listener(*o);
    }
    if (GameObject* parent = root.parent()) {
        auto& siblings = parent->children_;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), &root), siblings.end());
        root.parent_ = nullptr;
        root.transform_.changed();
    }
    for (std::size_t k = first; k < dying_.size(); ++k) {
        GameObject* o = dying_[k];
        Slot& slot = slots_[o->id_.index];
        slot.object = nullptr;
        // Issued ids start at generation 1, and a counter that wraps from its maximum to 0 is
        // moved on to 1, so 0 is never issued.
        if (++slot.generation == 0) slot.generation = 1;
        freeSlots_.push_back(o->id_.index);
    }
}

// A retired object's slot is empty or already holds a newer object. The old one is still in
// memory, so the two addresses can't coincide.
bool Engine::isRetired(const GameObject& o) const { return slots_[o.id_.index].object != &o; }

void Engine::freeDying() {
    if (dying_.empty()) return;
    // These pointers lead into components about to be freed, so they must go before the deletes.
    unstarted_.erase(std::remove_if(unstarted_.begin(), unstarted_.end(),
                                    [&](Component* c) { return isRetired(c->gameObject()); }),
                     unstarted_.end());
    waitingCount_ = kRescan;
    // One pass keeps the living in creation order and takes ownership of the rest.
    auto keep = objects_.begin();
    for (auto& p : objects_) {
        if (isRetired(*p))
            p.release();  // deleted below, in dying_ order
        else
            *keep++ = std::move(p);
    }
    objects_.erase(keep, objects_.end());
    // Children before their parents, as each subtree was listed parents first.
    std::vector<GameObject*> dying = std::move(dying_);
    dying_.clear();
    for (auto it = dying.rbegin(); it != dying.rend(); ++it) delete *it;
}

void Engine::destroyPending() {
    // Callbacks may destroy more objects; those land in the emptied queue and form the next batch,
    // so the loop ends only when the queue stays empty.
    while (!toDestroy_.empty()) {
        auto batch = std::move(toDestroy_);
        toDestroy_.clear();
        // Nothing of the batch is freed before its end, so every root is
        // still in memory; one gone with an ancestor earlier in the batch
        // is already retired.
        for (GameObject* o : batch)
            if (!isRetired(*o)) destroyNow(*o);
        freeDying();
    }
}

void Engine::destroyAllExceptCarried() {
    std::vector<GameObject*> roots;
    for (auto& o : objects_)
        if (!o->parent() && !o->carryOver_) roots.push_back(o.get());
    for (GameObject* r : roots) destroy(*r);
    destroyPending();
}

// --- Hooks and the frame ---------------------------------------------------

int Engine::addPoller(Hook hook) {
    // Pollers and destroy listeners share one counter, so their ids don't overlap. Ids rise and
    // the map is ordered, so pollers run in the order they were added.
    int id = nextHookId_++;
    pollers_.emplace(id, std::move(hook));
    return id;
}

void Engine::removePoller(int id) { pollers_.erase(id); }

int Engine::addDestroyListener(std::function<void(GameObject&)> listener) {
    int id = nextHookId_++;
    destroyListeners_.emplace(id, std::move(listener));
    return id;
}

void Engine::removeDestroyListener(int id) { destroyListeners_.erase(id); }

void Engine::runFrame(double unscaledDt) {
    if (unscaledDt < 0.0) unscaledDt = 0.0;
    time_.unscaledDeltaTime_ = static_cast<float>(unscaledDt);
    time_.frameSeconds_ = unscaledDt;
    time_.frameTimeScale_ = time_.timeScale_;
    // At a time scale of 0.5, a frame of 0.02 s gives a deltaTime of 0.01, while unscaledTime_
    // still moves on by 0.02.
    time_.deltaTime_ = static_cast<float>(unscaledDt * time_.timeScale_);
    time_.unscaledTime_ += unscaledDt;
    time_.time_ += unscaledDt * time_.timeScale_;
    ++time_.frameCount_;

    // 1. Platform.
    std::vector<int> ids = std::move(pollIds_);  // a poller may run a nested frame
    ids.clear();
    for (auto& [id, hook] : pollers_) ids.push_back(id);
    for (int id : ids) {
        // Looked up again because a poller called earlier may have removed this one.
        auto it = pollers_.find(id);
        if (it != pollers_.end()) {
            Hook hook = it->second;  // a poller may remove itself
            hook();
        }
    }
    pollIds_ = std::move(ids);
    // 2. Fixed steps.
    startPending();
    runFixedSteps();
    // 3. Update, then routines.
    startPending();
    // The second startPending() lets components woken in the fixed steps start before this update;
    // the started_ test passes over those woken during the phase itself.
    forEachHook(Component::kUpdateHook, [](Component& c) {
        if (c.started_) c.update();
    });
    resumeRoutines();
    // 4. Late update.
    forEachHook(Component::kLateUpdateHook, [](Component& c) {
        if (c.started_) c.lateUpdate();
    });
    // 5. Render.
    if (renderer_) renderer_();
    // 6. End of frame.
    destroyPending();
    // Comes after the destroys, so a scene load acts on what this frame left alive.
    scenes_.applyPending();
}

void Engine::runFrames(int n, double unscaledDt) {
    for (int i = 0; i < n; ++i) runFrame(unscaledDt);
}

}  // namespace engine
