// Inside of PhysicsWorld: the Bullet world and one entry per game object that
// carries physics components. Entries are rebuilt lazily (a component changed,
// appeared or went away) before any step or query.
#pragma once

#include "platform/engine/Contacts.h"
#include "platform/engine/ObjectId.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/detail/ContactTracker.h"
#include "platform/physics/detail/RayGrid.h"
#include "platform/physics/detail/ShapeHolder.h"
#include "platform/physics/detail/TriggerPairDispatcher.h"

#include <BulletCollision/CollisionDispatch/btGhostObject.h>
#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace engine {
class Engine;
class GameObject;
}  // namespace engine

namespace physics {
class CharacterController;
class Rigidbody;
}  // namespace physics

namespace physics::detail {

struct Entry;

// What a Bullet object's user pointer points at.
struct Handle {
    enum class Kind { Static, Trigger, Body, Controller };
    Entry* entry = nullptr;
    Collider* collider = nullptr;
    Kind kind = Kind::Static;
};

struct Entry {
    engine::ObjectId id;
    engine::GameObject* object = nullptr;
    std::vector<Collider*> colliders;
    Rigidbody* body = nullptr;
    CharacterController* controller = nullptr;
    bool dirty = true;

    // Built parts.
    struct Part {
        ShapePtr shape;
        std::unique_ptr<btCollisionObject> object;  // null when the shape is part of the body
        Handle handle;
    };
    std::vector<std::unique_ptr<Part>> parts;
    std::unique_ptr<btCompoundShape> bodyShape;
    std::unique_ptr<btRigidBody> rigid;
    Handle bodyHandle;
    std::unique_ptr<btCapsuleShape> controllerShape;
    std::unique_ptr<btCollisionObject> controllerObject;
    Handle controllerHandle;

    // Where the object was when we last synced, to notice game-code moves.
    engine::vec3 syncedPosition{0.0f};
    engine::quat syncedRotation{1.0f, 0.0f, 0.0f, 0.0f};
    bool synced = false;
    // The object's Transform::worldVersion() at the last sync that compared
    // its pose; unchanged since, the pose is too.
    static constexpr std::uint64_t kNoVersion = static_cast<std::uint64_t>(-1);
    std::uint64_t syncedVersion = kNoVersion;

    bool empty() const { return colliders.empty() && !body && !controller; }
};

struct SweepHit {
    const btCollisionObject* object = nullptr;
    float fraction = 1.0f;
    btVector3 point;
    btVector3 normal;
};

class WorldImpl {
public:
    WorldImpl(PhysicsWorld& owner, engine::Engine& engine);
    ~WorldImpl();

    // Component registration (on enable / disable / change).
    void addCollider(Collider& c);
    void removeCollider(Collider& c);
    void addBody(Rigidbody& b);
    void removeBody(Rigidbody& b);
    void addController(CharacterController& c);
    void removeController(CharacterController& c);
    void markDirty(engine::GameObject& object);
    void objectDestroyed(engine::GameObject& object);
    // Forgets every component (the world is going away).
    void detachAll();

    void buildDirty();
    void step(float dt);

    Entry* entryFor(const engine::GameObject& object);
    btRigidBody* rigidOf(const Rigidbody& b);
    btCollisionObject* controllerObjectOf(const CharacterController& c);
    void moveControllerObject(Entry& e, const btVector3& centre);

    bool sweep(const Entry& self, const btConvexShape& shape, const btVector3& from, const btVector3& to,
               SweepHit& hit);
    bool raycast(const btVector3& from, const btVector3& to, bool includeTriggers, RaycastHit& hit);

    void setGravity(const btVector3& g);
    btVector3 gravity() const { return world_->getGravity(); }
    void applyBodySettings(Entry& e);

    static const Handle* handleOf(const btCollisionObject* o) {
        return static_cast<const Handle*>(o->getUserPointer());
    }

private:
    Entry& ensureEntry(engine::GameObject& object);
    void dropEntryIfEmpty(engine::GameObject& object);
    void build(Entry& e);
    void teardown(Entry& e);
    void syncFromObjects();
    void writeBackBodies();
    void deliver(const std::vector<ContactEvent>& events);

    PhysicsWorld& owner_;
    engine::Engine& engine_;
    std::unique_ptr<btDefaultCollisionConfiguration> config_;
    std::unique_ptr<TriggerPairDispatcher> dispatcher_;
    std::unique_ptr<btDbvtBroadphase> broadphase_;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver_;
    std::unique_ptr<btDiscreteDynamicsWorld> world_;
    std::unique_ptr<btGhostPairCallback> ghostCallback_;
    std::unique_ptr<btOverlapFilterCallback> filter_;
    std::map<engine::GameObject*, std::unique_ptr<Entry>> entries_;
    // The entries in the map's order, for the walks of every step (a list
    // is cheaper to walk than the map); made again when entries come or go.
    const std::vector<Entry*>& entriesInOrder();
    std::vector<Entry*> order_;
    bool orderStale_ = true;
    bool anyDirty_ = false;
    int destroyListener_ = 0;
    ContactTracker contacts_;
    RayGrid rayGrid_;
    std::vector<const btCollisionObject*> rayCandidates_;  // reused by every vertical ray
};

}  // namespace physics::detail
