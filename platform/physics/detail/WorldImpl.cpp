#include "platform/physics/detail/WorldImpl.h"

#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/physics/CharacterController.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/detail/BulletConvert.h"
#include "platform/physics/detail/RayBox.h"

#include <algorithm>

namespace physics::detail {

namespace {

// Collision groups: static level geometry never pairs with itself, triggers
// only see things that move.
constexpr int kGroupDynamic = btBroadphaseProxy::DefaultFilter;
constexpr int kGroupStatic = btBroadphaseProxy::StaticFilter;
constexpr int kGroupKinematic = btBroadphaseProxy::KinematicFilter;
constexpr int kGroupTrigger = btBroadphaseProxy::SensorTrigger;
constexpr int kGroupController = btBroadphaseProxy::CharacterFilter;
constexpr int kMaskStatic = kGroupDynamic | kGroupController;
constexpr int kMaskDynamic = btBroadphaseProxy::AllFilter;
constexpr int kMaskKinematic = kGroupDynamic | kGroupTrigger;
constexpr int kMaskTrigger = kGroupDynamic | kGroupKinematic | kGroupController;
constexpr int kMaskController = kGroupDynamic | kGroupTrigger;
// What a controller's sweep stops at.
constexpr int kMaskControllerSweep = kGroupDynamic | kGroupStatic | kGroupKinematic | kGroupController;
constexpr int kContactPoolSize = 64;  // touching pairs pooled before the heap is used

// A contact point counts as a touch when the shapes are this close (Bullet
// keeps points a little before they touch).
constexpr btScalar kTouchDistance = 0.01f;

// The parts of one object never collide with each other (the player's
// controller capsule and its own free body sit in the same place).
struct SameObjectFilter : btOverlapFilterCallback {
    // A filter callback takes the place of Bullet's own group and mask test, so that test is
    // repeated here before the check for a common entry.
    bool needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const override {
        if (!(a->m_collisionFilterGroup & b->m_collisionFilterMask) ||
            !(b->m_collisionFilterGroup & a->m_collisionFilterMask))
            return false;
        auto* oa = static_cast<btCollisionObject*>(a->m_clientObject);
        auto* ob = static_cast<btCollisionObject*>(b->m_clientObject);
        const Handle* ha = oa ? WorldImpl::handleOf(oa) : nullptr;
        const Handle* hb = ob ? WorldImpl::handleOf(ob) : nullptr;
        return !(ha && hb && ha->entry == hb->entry);
    }
};

// Keeps the nearest surface that blocks a controller's sweep. It runs with the controller's group,
// so the masks of the objects it meets apply as well.
struct SweepCallback : btCollisionWorld::ClosestConvexResultCallback {
    SweepCallback(const Entry& self, const btVector3& from, const btVector3& to)
        : ClosestConvexResultCallback(from, to), self_(self), direction_((to - from).normalized()) {
        m_collisionFilterGroup = kGroupController;
        m_collisionFilterMask = kMaskControllerSweep;
    }
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        if (!ClosestConvexResultCallback::needsCollision(proxy)) return false;
        auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
        const Handle* h = WorldImpl::handleOf(o);
        // The sweeping object's own capsule and body lie where the sweep starts and would stop it
        // at once, so its whole entry is left out.
        if (!h || h->entry == &self_ || h->kind == Handle::Kind::Trigger) return false;
        return !(o->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE);
    }
    // Returning 1 without calling the base class leaves the closest hit as it was. Example: moving
    // along (1, 0, 0), a floor normal (0, 1, 0) gives a dot product of 0 and is ignored, while a
    // wall normal (-1, 0, 0) gives -1 and counts.
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
        btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal
                                         : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        // Surfaces we are moving away from (or along) do not stop us; this
        // also lets a capsule that starts touching a surface leave it.
        if (n.dot(direction_) >= btScalar(-1e-4)) return 1.0f;
        // n is in world space by now, so the base class is told not to rotate it again.
        r.m_hitNormalLocal = n;
        return ClosestConvexResultCallback::addSingleResult(r, true);
    }
    const Entry& self_;
    btVector3 direction_;
};

// Keeps the nearest hit of a ray. It replaces the base class's group and mask test, so the kind of
// a handle decides what is met, and objects without a handle are passed over.
struct RayCallback : btCollisionWorld::ClosestRayResultCallback {
    RayCallback(const btVector3& from, const btVector3& to, bool triggers)
        : ClosestRayResultCallback(from, to), triggers_(triggers) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
        const Handle* h = WorldImpl::handleOf(o);
        if (!h) return false;
        if (!triggers_ && h->kind == Handle::Kind::Trigger) return false;
        return true;
    }
    bool triggers_;
};

struct TouchTest : btCollisionWorld::ContactResultCallback {
    bool touching = false;
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper*, int, int,
                             const btCollisionObjectWrapper*, int, int) override {
        // A positive distance is a gap between the shapes, so near misses do not count as
        // touching.
        if (cp.getDistance() <= 0.0f) touching = true;
        return 0.0f;
    }
};

// Whether `other` lies wholly inside the box trigger `trigger` (a box, or a
// compound holding one box): its bounds' corners all well within the box.
// Then the two surely touch, and the exact pair test, the dearest part of a
// step while the player stands in a zone, is not needed.
bool insideBoxTrigger(const btCollisionObject& trigger, const btCollisionObject& other) {
    const btCollisionShape* shape = trigger.getCollisionShape();
    btTransform pose = trigger.getWorldTransform();
    if (shape->getShapeType() == COMPOUND_SHAPE_PROXYTYPE) {
        const auto* compound = static_cast<const btCompoundShape*>(shape);
        if (compound->getNumChildShapes() != 1) return false;
        pose = pose * compound->getChildTransform(0);
        shape = compound->getChildShape(0);
    }
    if (shape->getShapeType() != BOX_SHAPE_PROXYTYPE) return false;
    const btBroadphaseProxy* proxy = other.getBroadphaseHandle();
    if (!proxy) return false;
    constexpr btScalar kWellWithin = 0.01f;  // metres, clear of any rounding at the faces
    const btVector3 half = static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin() -
                           btVector3(kWellWithin, kWellWithin, kWellWithin);
    // A box 2 cm thick or less has no inner region left after the margin, so the exact test has to
    // decide.
    if (half.x() <= 0 || half.y() <= 0 || half.z() <= 0) return false;
    const btTransform inverse = pose.inverse();
    const btVector3& lo = proxy->m_aabbMin;
    const btVector3& hi = proxy->m_aabbMax;
    // A box is convex, so when all eight corners lie within it, so does everything in the bounds.
    // The bits of corner pick x, y and z: corner 5 is (hi.x, lo.y, hi.z).
    for (int corner = 0; corner < 8; ++corner) {
        const btVector3 p(corner & 1 ? hi.x() : lo.x(), corner & 2 ? hi.y() : lo.y(), corner & 4 ? hi.z() : lo.z());
        const btVector3 local = inverse * p;
        if (btFabs(local.x()) >= half.x() || btFabs(local.y()) >= half.y() || btFabs(local.z()) >= half.z())
            return false;
    }
    return true;
}

}  // namespace

WorldImpl::WorldImpl(PhysicsWorld& owner, engine::Engine& engine) : owner_(owner), engine_(engine) {
    // Bullet's default pools (4096 manifolds and algorithms) are allocated
    // and cleared up front, megabytes for a scene that holds a handful of
    // touching pairs; small pools fall back to the heap when they run out,
    // which changes nothing the simulation computes.
    btDefaultCollisionConstructionInfo pools;
    pools.m_defaultMaxPersistentManifoldPoolSize = kContactPoolSize;
    pools.m_defaultMaxCollisionAlgorithmPoolSize = kContactPoolSize;
    config_ = std::make_unique<btDefaultCollisionConfiguration>(pools);
    dispatcher_ = std::make_unique<TriggerPairDispatcher>(config_.get());
    broadphase_ = std::make_unique<btDbvtBroadphase>();
    solver_ = std::make_unique<btSequentialImpulseConstraintSolver>();
    world_ = std::make_unique<btDiscreteDynamicsWorld>(dispatcher_.get(), broadphase_.get(), solver_.get(),
                                                       config_.get());
    ghostCallback_ = std::make_unique<btGhostPairCallback>();
    broadphase_->getOverlappingPairCache()->setInternalGhostPairCallback(ghostCallback_.get());
    filter_ = std::make_unique<SameObjectFilter>();
    broadphase_->getOverlappingPairCache()->setOverlapFilterCallback(filter_.get());
    world_->setGravity(btVector3(0.0f, PhysicsWorld::kDefaultGravityY, 0.0f));
    world_->setForceUpdateAllAabbs(false);  // only moving objects' bounds each step
    destroyListener_ = engine_.addDestroyListener([this](engine::GameObject& o) { objectDestroyed(o); });
}

WorldImpl::~WorldImpl() {
    // The listener captures this, so it has to go before the entries do.
    engine_.removeDestroyListener(destroyListener_);
    for (auto& [object, entry] : entries_) teardown(*entry);
    entries_.clear();
}

// Finds or creates the object's entry. Entries live on the heap, so the pointers kept in handles
// and in order_ stay valid when the map changes.
Entry& WorldImpl::ensureEntry(engine::GameObject& object) {
    auto& slot = entries_[&object];
    if (!slot) {
        orderStale_ = true;
        slot = std::make_unique<Entry>();
        slot->id = object.id();
        slot->object = &object;
    }
    return *slot;
}

Entry* WorldImpl::entryFor(const engine::GameObject& object) {
    auto it = entries_.find(const_cast<engine::GameObject*>(&object));
    return it == entries_.end() ? nullptr : it->second.get();
}

// Does nothing for an object without an entry. The rebuild waits for buildDirty, so several
// changes in a row cost one build.
void WorldImpl::markDirty(engine::GameObject& object) {
    if (Entry* e = entryFor(object)) {
        e->dirty = true;
        anyDirty_ = true;
    }
}

// Called after a component was taken out of its entry. What remains is rebuilt later, but an entry
// with nothing left is torn down now, and its contact pairs are forgotten without exit events.
void WorldImpl::dropEntryIfEmpty(engine::GameObject& object) {
    auto it = entries_.find(&object);
    if (it == entries_.end()) return;
    Entry& e = *it->second;
    e.dirty = true;
    anyDirty_ = true;
    if (e.empty()) {
        teardown(e);
        contacts_.forget(e.id);
        entries_.erase(it);
        orderStale_ = true;
    }
}

void WorldImpl::addCollider(Collider& c) {
    Entry& e = ensureEntry(c.gameObject());
    // The search keeps a collider that is added twice from getting two shapes.
    if (std::find(e.colliders.begin(), e.colliders.end(), &c) == e.colliders.end()) e.colliders.push_back(&c);
    e.dirty = anyDirty_ = true;
}

void WorldImpl::removeCollider(Collider& c) {
    if (Entry* e = entryFor(c.gameObject())) {
        std::erase(e->colliders, &c);
        dropEntryIfEmpty(c.gameObject());
    }
}

void WorldImpl::addBody(Rigidbody& b) {
    Entry& e = ensureEntry(b.gameObject());
    e.body = &b;
    e.dirty = anyDirty_ = true;
}

void WorldImpl::removeBody(Rigidbody& b) {
    // An entry holds one body, and addBody replaces the earlier one. The comparison keeps the
    // removal of a replaced body from dropping its successor.
    if (Entry* e = entryFor(b.gameObject()); e && e->body == &b) {
        // Hands the simulated velocity back to the component, because the rigid body that holds it
        // is destroyed by the teardown or rebuild that follows.
        if (e->rigid) b.velocity_ = toGlm(e->rigid->getLinearVelocity());
        e->body = nullptr;
        dropEntryIfEmpty(b.gameObject());
    }
}

void WorldImpl::addController(CharacterController& c) {
    Entry& e = ensureEntry(c.gameObject());
    e.controller = &c;
    e.dirty = anyDirty_ = true;
}

void WorldImpl::removeController(CharacterController& c) {
    // As with bodies, only the controller the entry currently holds may clear it.
    if (Entry* e = entryFor(c.gameObject()); e && e->controller == &c) {
        e->controller = nullptr;
        dropEntryIfEmpty(c.gameObject());
    }
}

// Drops the entry at once, whatever components it still lists, because its pointer to the object
// must not be used afterwards.
void WorldImpl::objectDestroyed(engine::GameObject& object) {
    auto it = entries_.find(&object);
    if (it == entries_.end()) return;
    teardown(*it->second);
    contacts_.forget(it->second->id);
    entries_.erase(it);
    orderStale_ = true;
}

void WorldImpl::detachAll() {
    for (auto& [object, entry] : entries_) teardown(*entry);
    entries_.clear();
    orderStale_ = true;
}

// Caches the entries in the map's order. The list holds plain pointers, so whatever adds or erases
// an entry must set orderStale_, or the next walk would miss entries or follow freed ones.
const std::vector<Entry*>& WorldImpl::entriesInOrder() {
    if (orderStale_) {
        order_.clear();
        for (auto& [object, entry] : entries_) order_.push_back(entry.get());
        orderStale_ = false;
    }
    return order_;
}

// Takes the entry's Bullet objects out of the world and then frees them; the world keeps plain
// pointers, so removal has to come first. The entry itself and its component pointers stay, ready
// for build.
void WorldImpl::teardown(Entry& e) {
    // The grid also points to the objects freed below.
    rayGrid_.invalidate();
    for (auto& part : e.parts)
        if (part->object) world_->removeCollisionObject(part->object.get());
    if (e.rigid) world_->removeRigidBody(e.rigid.get());
    if (e.controllerObject) world_->removeCollisionObject(e.controllerObject.get());
    // Users go before what they use: the body points to bodyShape, which in turn points to the
    // shapes held in parts.
    e.rigid.reset();
    e.bodyShape.reset();
    e.parts.clear();
    e.controllerObject.reset();
    e.controllerShape.reset();
    e.synced = false;
}

void WorldImpl::buildDirty() {
    if (!anyDirty_) return;
    anyDirty_ = false;
    for (auto& [object, entry] : entries_)
        if (entry->dirty) build(*entry);
}

// Recreates the entry's Bullet objects from the current state of its components instead of
// patching them. Velocities are read before teardown frees the old body, so a rebuild does not
// stop a moving object.
void WorldImpl::build(Entry& e) {
    e.dirty = false;
    rayGrid_.invalidate();
    btVector3 linear(0, 0, 0), angular(0, 0, 0);
    const bool hadBody = e.rigid != nullptr;
    if (hadBody) {
        linear = e.rigid->getLinearVelocity();
        angular = e.rigid->getAngularVelocity();
    }
    teardown(e);
    engine::Transform& t = e.object->transform();
    // The scale goes into the shapes, because the pose given to Bullet holds only position and
    // rotation.
    const engine::vec3 scale = t.lossyScale();
    const btTransform pose = toBt(t.position(), t.rotation());

    for (Collider* c : e.colliders) {
        auto part = std::make_unique<Entry::Part>();
        part->shape = c->buildShape(scale);
        part->handle = {&e, c, c->isTrigger() ? Handle::Kind::Trigger : Handle::Kind::Static};
        // On an object with a body, solid colliders get no collision object of their own; their
        // shapes join the body's compound below. Triggers keep a separate ghost object either way.
        const bool onBody = e.body && !c->isTrigger();
        if (!onBody) {
            std::unique_ptr<btCollisionObject> o;
            if (c->isTrigger()) {
                o = std::make_unique<btGhostObject>();
                o->setCollisionFlags(o->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
            } else {
                o = std::make_unique<btCollisionObject>();
                o->setCollisionFlags(o->getCollisionFlags() | btCollisionObject::CF_STATIC_OBJECT);
            }
            o->setCollisionShape(part->shape->root());
            o->setWorldTransform(pose);
            // Colliders and triggers move only when game code moves their
            // object, and syncFromObjects() updates their bounds then; asleep,
            // Bullet skips them in its every-step bounds update.
            o->setActivationState(ISLAND_SLEEPING);
            // The handle lives in the heap-allocated part, so this pointer stays valid while
            // e.parts grows.
            o->setUserPointer(&part->handle);
            world_->addCollisionObject(o.get(), c->isTrigger() ? kGroupTrigger : kGroupStatic,
                                       c->isTrigger() ? kMaskTrigger : kMaskStatic);
            part->object = std::move(o);
        }
        e.parts.push_back(std::move(part));
    }

    if (e.body) {
        e.bodyShape = std::make_unique<btCompoundShape>();
        Collider* first = nullptr;
        for (auto& part : e.parts) {
            // Parts with an object of their own stand in the world already, so only the solid ones
            // are added to the body.
            if (part->object) continue;
            e.bodyShape->addChildShape(btTransform::getIdentity(), part->shape->root());
            if (!first) first = part->handle.collider;
        }
        // With triggers alone, or no collider at all, there is no shape to simulate. e.rigid stays
        // null, which is why its users test it first.
        if (!first) {
            engine::log::warn("physics: rigid body on '" + e.object->name() + "' has no collider; it is ignored");
            e.bodyShape.reset();
        } else {
            const Rigidbody& b = *e.body;
            btVector3 inertia(0, 0, 0);
            e.bodyShape->calculateLocalInertia(b.mass(), inertia);
            btRigidBody::btRigidBodyConstructionInfo info(b.mass(), nullptr, e.bodyShape.get(), inertia);
            info.m_startWorldTransform = pose;
            e.rigid = std::make_unique<btRigidBody>(info);
            // Bullet never puts this body to sleep, even when it lies still.
            e.rigid->setActivationState(DISABLE_DEACTIVATION);
            // One handle serves the whole compound, so a ray that hits a body reports its first
            // solid collider, whichever child was struck.
            e.bodyHandle = {&e, first, Handle::Kind::Body};
            e.rigid->setUserPointer(&e.bodyHandle);
            if (hadBody) {
                e.rigid->setLinearVelocity(linear);
                e.rigid->setAngularVelocity(angular);
            } else {
                // A new body starts with the component's velocity, while a rebuilt one keeps what
                // the simulation had reached.
                e.rigid->setLinearVelocity(toBt(b.velocity()));
            }
            // This call also adds the body to the world; up to here it exists but takes no part.
            applyBodySettings(e);
        }
    }

    if (e.controller) {
        const CharacterController& c = *e.controller;
        // Grown by the skin: the controller touches what is within its skin.
        const float cylinder = std::max(0.0f, c.height() - 2.0f * c.radius());
        // btCapsuleShape takes the height of the middle part, without the caps. Example: height 2,
        // radius 0.5 and skin 0.08 give a cylinder of 1 and a radius of 0.58, 2.16 in total. A
        // height below the diameter leaves a cylinder of 0, which is a sphere.
        e.controllerShape = std::make_unique<btCapsuleShape>(c.radius() + c.skinWidth(), cylinder);
        e.controllerObject = std::make_unique<btCollisionObject>();
        e.controllerObject->setCollisionShape(e.controllerShape.get());
        e.controllerObject->setCollisionFlags(e.controllerObject->getCollisionFlags() |
                                              btCollisionObject::CF_KINEMATIC_OBJECT);
        e.controllerObject->setActivationState(DISABLE_DEACTIVATION);
        e.controllerHandle = {&e, nullptr, Handle::Kind::Controller};
        e.controllerObject->setUserPointer(&e.controllerHandle);
        // The capsule stays upright: the object's rotation turns the offset of its centre but not
        // the capsule.
        e.controllerObject->setWorldTransform(btTransform(btQuaternion::getIdentity(),
                                                          toBt(t.position() + t.rotation() * c.center())));
        world_->addCollisionObject(e.controllerObject.get(), kGroupController, kMaskController);
    }
    e.syncedPosition = t.position();
    e.syncedRotation = t.rotation();
    e.synced = true;
    // No transform version is recorded here, so the next sync compares the poses themselves.
    e.syncedVersion = Entry::kNoVersion;
}

// Brings an existing rigid body in line with its component. Before the body is built this does
// nothing, and build calls it later.
void WorldImpl::applyBodySettings(Entry& e) {
    if (!e.rigid || !e.body) return;
    const Rigidbody& b = *e.body;
    btRigidBody& r = *e.rigid;
    // Switching between kinematic and dynamic changes the body's broadphase
    // group, so it goes out of the world and back in.
    if (r.isInWorld()) world_->removeRigidBody(&r);
    rayGrid_.invalidate();
    int flags = r.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT;
    if (b.isKinematic()) {
        flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
        // A kinematic body has no mass, so forces and impacts do not move it; its object's
        // transform does.
        r.setMassProps(0.0f, btVector3(0, 0, 0));
    } else {
        btVector3 inertia(0, 0, 0);
        r.getCollisionShape()->calculateLocalInertia(b.mass(), inertia);
        r.setMassProps(b.mass(), inertia);
    }
    // This comes after setMassProps, which marks a massless body as static by itself; the flags
    // worked out above replace that.
    r.setCollisionFlags(flags);
    r.setAngularFactor(b.freezeRotation() ? 0.0f : 1.0f);
    // A zero angular factor stops new spin but leaves the present one, so that is cleared as well.
    if (b.freezeRotation()) r.setAngularVelocity(btVector3(0, 0, 0));
    if (b.useGravity())
        r.setFlags(r.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
    else
        r.setFlags(r.getFlags() | BT_DISABLE_WORLD_GRAVITY);
    r.updateInertiaTensor();
    world_->addRigidBody(&r, b.isKinematic() ? kGroupKinematic : kGroupDynamic,
                         b.isKinematic() ? kMaskKinematic : kMaskDynamic);
    // addRigidBody hands the world's gravity to every body; take it back.
    r.setGravity(b.useGravity() ? world_->getGravity() : btVector3(0, 0, 0));
    r.activate(true);
}

// Null when the body is not the one its entry holds, is not built yet, or has no solid collider.
btRigidBody* WorldImpl::rigidOf(const Rigidbody& b) {
    Entry* e = entryFor(b.gameObject());
    return e && e->body == &b ? e->rigid.get() : nullptr;
}

btCollisionObject* WorldImpl::controllerObjectOf(const CharacterController& c) {
    Entry* e = entryFor(c.gameObject());
    return e && e->controller == &c ? e->controllerObject.get() : nullptr;
}

// Places the capsule by its world centre, without rotation, and refreshes its bounds at once so
// that queries before the next step find it there.
void WorldImpl::moveControllerObject(Entry& e, const btVector3& centre) {
    if (!e.controllerObject) return;
    e.controllerObject->setWorldTransform(btTransform(btQuaternion::getIdentity(), centre));
    world_->updateSingleAabb(e.controllerObject.get());
}

void WorldImpl::setGravity(const btVector3& g) {
    world_->setGravity(g);  // also applied to bodies that use gravity
    for (auto& [object, e] : entries_)
        if (e->rigid && e->body && !e->body->useGravity()) e->rigid->setGravity(btVector3(0, 0, 0));
}

// Copies poses changed by game code into Bullet. The version check skips untouched objects
// cheaply; the pose check after it catches versions that changed without a real move.
void WorldImpl::syncFromObjects() {
    for (Entry* ep : entriesInOrder()) {
        Entry& e = *ep;
        engine::Transform& t = e.object->transform();
        const std::uint64_t version = t.worldVersion();
        if (e.synced && version == e.syncedVersion) continue;
        e.syncedVersion = version;
        const engine::vec3 p = t.position();
        const engine::quat q = t.rotation();
        // writeBackBodies records the poses it wrote, so they compare equal here and are not taken
        // for a teleport.
        if (e.synced && p == e.syncedPosition && q == e.syncedRotation) continue;
        const btTransform pose = toBt(p, q);
        for (auto& part : e.parts)
            if (part->object) {
                part->object->setWorldTransform(pose);
                world_->updateSingleAabb(part->object.get());
                // Reported after the bounds update: the object's cell was chosen from its old
                // bounds, so the grid has to look at it separately from now on.
                rayGrid_.moved(part->object.get());
            }
        if (e.rigid) {
            // Kinematic bodies follow their object; a dynamic body that game
            // code moved (a teleport, a turn) is put where it was moved to.
            e.rigid->setWorldTransform(pose);
            // The interpolation pose is set too, so the jump leaves no difference between the two.
            // The velocity is not touched, and a teleported body keeps moving as before.
            e.rigid->setInterpolationWorldTransform(pose);
            world_->updateSingleAabb(e.rigid.get());
        }
        if (e.controller)
            moveControllerObject(e, toBt(p + q * e.controller->center()));
        e.syncedPosition = p;
        e.syncedRotation = q;
        e.synced = true;
    }
}

// Copies simulated poses to the objects. Kinematic bodies are left out, since they take their pose
// from the object in syncFromObjects.
void WorldImpl::writeBackBodies() {
    for (Entry* ep : entriesInOrder()) {
        Entry& e = *ep;
        if (!e.rigid || !e.body || e.body->isKinematic()) continue;
        const btTransform& pose = e.rigid->getWorldTransform();
        const engine::vec3 p = toGlm(pose.getOrigin());
        const engine::quat q = glm::normalize(toGlm(pose.getRotation()));
        e.object->transform().setPositionAndRotation(p, q);
        // Read back instead of storing p and q: the transform may return slightly different
        // values, and the exact comparison in syncFromObjects would take the difference for a
        // move.
        e.syncedPosition = e.object->transform().position();
        e.syncedRotation = e.object->transform().rotation();
        // A controller on the same object follows the body, with its offset turned by the body's
        // rotation.
        if (e.controller) moveControllerObject(e, toBt(p + q * e.controller->center()));
    }
}

// Runs one simulation step and then reports its contacts. Builds come before the sync, so that new
// objects exist when poses are copied, and callbacks come last, when poses are written back.
void WorldImpl::step(float dt) {
    buildDirty();
    syncFromObjects();
    // The dispatcher's cheap algorithm for trigger zones makes no contact points. It has to be off
    // again before contactPairTest below, which decides overlaps from exactly those points.
    dispatcher_->setStepping(true);
    world_->stepSimulation(dt, 0);  // no sub-steps: exactly one step of dt
    dispatcher_->setStepping(false);
    writeBackBodies();

    // Rigid-body contacts.
    const int manifolds = dispatcher_->getNumManifolds();
    for (int i = 0; i < manifolds; ++i) {
        btPersistentManifold* m = dispatcher_->getManifoldByIndexInternal(i);
        const Handle* ha = handleOf(m->getBody0());
        const Handle* hb = handleOf(m->getBody1());
        if (!ha || !hb || ha->entry == hb->entry) continue;
        // Triggers may have manifolds too, but they are handled by the overlap loop further down.
        if (ha->kind == Handle::Kind::Trigger || hb->kind == Handle::Kind::Trigger) continue;
        std::vector<engine::ContactPoint> forA, forB;
        std::vector<std::pair<btScalar, int>> order;
        for (int k = 0; k < m->getNumContacts(); ++k)
            if (m->getContactPoint(k).getDistance() <= kTouchDistance) order.emplace_back(m->getContactPoint(k).getDistance(), k);
        // Bullet can keep a manifold for shapes that are merely near each other, so one without a
        // close enough point is no touch.
        if (order.empty()) continue;
        // Penetration is a negative distance, so ascending order puts -0.02 before 0.005. Equal
        // distances fall back on the point's index, which keeps the order fixed.
        std::sort(order.begin(), order.end());  // deepest first
        for (auto [distance, k] : order) {
            const btManifoldPoint& cp = m->getContactPoint(k);
            // Bullet's normal points from B to A: away from B, as A sees it.
            forA.push_back({toGlm(cp.getPositionWorldOnB()), toGlm(cp.m_normalWorldOnB)});
            // B's view mirrors A's: the point on A's surface, with the normal turned round to
            // point at B.
            forB.push_back({toGlm(cp.getPositionWorldOnA()), -toGlm(cp.m_normalWorldOnB)});
        }
        // Level colliders and controllers are not rigid bodies, so they count as standing still.
        auto velocityOf = [](const btCollisionObject* o) {
            const btRigidBody* r = btRigidBody::upcast(o);
            return r ? toGlm(r->getLinearVelocity()) : engine::vec3(0.0f);
        };
        // Velocity of A as seen from B, read after the solver ran. A body still sliding at (2, 0,
        // 0) over fixed ground gets (2, 0, 0); the other side would get the opposite sign.
        const engine::vec3 rel = velocityOf(m->getBody0()) - velocityOf(m->getBody1());
        // Only bodies receive collision events. When two bodies touch, each is reported with its
        // own view of the contact.
        if (ha->kind == Handle::Kind::Body) contacts_.touch(ha->entry->id, hb->entry->id, forA, rel);
        if (hb->kind == Handle::Kind::Body) contacts_.touch(hb->entry->id, ha->entry->id, forB, -rel);
    }

    // Trigger overlaps: the broadphase pairs of each trigger, confirmed by an
    // exact test.
    for (Entry* ep : entriesInOrder()) {
        for (auto& part : ep->parts) {
            if (part->handle.kind != Handle::Kind::Trigger || !part->object) continue;
            // build gives trigger parts a btGhostObject, which makes this cast valid.
            auto* ghost = static_cast<btGhostObject*>(part->object.get());
            for (int k = 0; k < ghost->getNumOverlappingObjects(); ++k) {
                btCollisionObject* other = ghost->getOverlappingObject(k);
                const Handle* h = handleOf(other);
                if (!h || h->entry == ep) continue;
                // Level colliders and other triggers take no part in overlaps; only bodies and
                // controllers do.
                if (h->kind != Handle::Kind::Body && h->kind != Handle::Kind::Controller) continue;
                bool touching = insideBoxTrigger(*ghost, *other);
                if (!touching) {
                    TouchTest test;
                    world_->contactPairTest(ghost, other, test);
                    touching = test.touching;
                }
                // Overlaps are kept per object, so a participant in two zones of one object, or
                // one with both a body and a controller, still counts once.
                if (touching) contacts_.overlap(ep->id, h->entry->id);
            }
        }
    }
    // Delivery waits until the loops are done: a callback may destroy objects or remove
    // components, which changes the entries and manifolds walked above.
    deliver(contacts_.finishStep());
}

void WorldImpl::deliver(const std::vector<ContactEvent>& events) {
    using Kind = ContactEvent::Kind;
    for (const ContactEvent& ev : events) {
        // Looked up afresh for each event, because an earlier callback may have destroyed the
        // object.
        engine::GameObject* receiver = engine_.resolve(ev.receiver);
        if (!receiver) continue;
        engine::GameObject* other = engine_.resolve(ev.other);
        // A collision exit goes out even when the other object is gone, so its receivers must
        // expect a null other. The remaining kinds are dropped.
        if (!other && ev.kind != Kind::CollisionExit) continue;
        engine::Collision collision;
        collision.other = other;
        collision.contacts = ev.contacts;
        collision.relativeVelocity = ev.relativeVelocity;
        // The count is taken first, so that components added at the end by a callback do not get
        // this event; the second test in the loop covers a list that shrinks.
        const std::size_t n = receiver->components().size();
        for (std::size_t i = 0; i < n && i < receiver->components().size(); ++i) {
            engine::Component& c = *receiver->components()[i];
            if (!c.enabled()) continue;
            switch (ev.kind) {
                case Kind::CollisionEnter: c.onCollisionEnter(collision); break;
                case Kind::CollisionStay: c.onCollisionStay(collision); break;
                case Kind::CollisionExit: c.onCollisionExit(collision); break;
                case Kind::TriggerEnter: c.onTriggerEnter(*other); break;
                case Kind::TriggerExit:
                    if (other) c.onTriggerExit(*other);
                    break;
            }
        }
    }
}

// Moves a convex shape without rotation and reports the first surface that blocks it; hit is left
// alone when nothing does. from and to must differ, as the callback normalises their difference.
// Pending entries are not built here, so the sweep meets the world as last built.
bool WorldImpl::sweep(const Entry& self, const btConvexShape& shape, const btVector3& from, const btVector3& to,
                      SweepHit& hit) {
    SweepCallback cb(self, from, to);
    const btTransform a(btQuaternion::getIdentity(), from), b(btQuaternion::getIdentity(), to);
    world_->convexSweepTest(&shape, a, b, cb, 0.0f);
    if (!cb.hasHit()) return false;
    hit.object = cb.m_hitCollisionObject;
    hit.fraction = cb.m_closestHitFraction;
    hit.point = cb.m_hitPointWorld;
    hit.normal = cb.m_hitNormalWorld.normalized();
    return true;
}

bool WorldImpl::raycast(const btVector3& from, const btVector3& to, bool includeTriggers, RaycastHit& hit) {
    // Components added or changed since the last build must exist in Bullet before the ray is
    // cast.
    buildDirty();
    RayCallback cb(from, to, includeTriggers);
    // The comparison is exact because the grid looks at a single cell; a ray with the slightest
    // slant takes the broadphase walk.
    const bool vertical = from.x() == to.x() && from.z() == to.z();
    if (vertical && rayGrid_.candidates(*world_, from.x(), from.z(), std::min(from.y(), to.y()),
                                        std::max(from.y(), to.y()), rayCandidates_))
        rayTestListed(*world_, rayCandidates_, from, to, cb);
    else
        rayTestFast(*world_, *broadphase_, from, to, cb);
    if (!cb.hasHit()) return false;
    // RayCallback turns away objects without a handle, so a hit has one.
    const Handle* h = handleOf(cb.m_collisionObject);
    hit.object = h->entry->object;
    // Null when the ray hit a controller, whose handle names no collider.
    hit.collider = h->collider;
    hit.point = toGlm(cb.m_hitPointWorld);
    hit.normal = toGlm(cb.m_hitNormalWorld.normalized());
    // The fraction runs along the segment: 0.25 on a ray of 10 m is a distance of 2.5 m.
    hit.distance = (to - from).length() * cb.m_closestHitFraction;
    return true;
}

}  // namespace physics::detail
