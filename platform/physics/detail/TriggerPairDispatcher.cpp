#include "platform/physics/detail/TriggerPairDispatcher.h"

#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>

#include <new>

namespace physics::detail {

namespace {

bool isTriggerZone(const btCollisionObject* o) {
    return o && o->getInternalType() == btCollisionObject::CO_GHOST_OBJECT &&
           (o->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE);
}

// What Bullet's convex-convex algorithm does with its manifold, without the
// contact points: it takes the shared one when given, else makes its own
// on the first collision and releases it when it goes.
class ManifoldOnlyAlgorithm : public btCollisionAlgorithm {
public:
    ManifoldOnlyAlgorithm(btPersistentManifold* shared, const btCollisionAlgorithmConstructionInfo& ci)
        : btCollisionAlgorithm(ci), manifold_(shared) {}
    ~ManifoldOnlyAlgorithm() override {
        if (own_ && manifold_) m_dispatcher->releaseManifold(manifold_);
    }
    void processCollision(const btCollisionObjectWrapper* body0Wrap, const btCollisionObjectWrapper* body1Wrap,
                          const btDispatcherInfo&, btManifoldResult* resultOut) override {
        if (!manifold_) {
            manifold_ = m_dispatcher->getNewManifold(body0Wrap->getCollisionObject(), body1Wrap->getCollisionObject());
            own_ = true;
        }
        resultOut->setPersistentManifold(manifold_);
    }
    btScalar calculateTimeOfImpact(btCollisionObject*, btCollisionObject*, const btDispatcherInfo&,
                                   btManifoldResult*) override {
        return btScalar(1.0);
    }
    void getAllContactManifolds(btManifoldArray& manifolds) override {
        if (manifold_ && own_) manifolds.push_back(manifold_);
    }

private:
    btPersistentManifold* manifold_;
    bool own_ = false;
};

// Pairs Bullet's default configuration gives its convex-convex algorithm
// and that this world has between a zone and a player: a box and a capsule.
bool boxAndCapsule(int a, int b) {
    return (a == BOX_SHAPE_PROXYTYPE && b == CAPSULE_SHAPE_PROXYTYPE) ||
           (a == CAPSULE_SHAPE_PROXYTYPE && b == BOX_SHAPE_PROXYTYPE);
}

}  // namespace

btCollisionAlgorithm* TriggerPairDispatcher::findAlgorithm(const btCollisionObjectWrapper* body0Wrap,
                                                           const btCollisionObjectWrapper* body1Wrap,
                                                           btPersistentManifold* sharedManifold,
                                                           ebtDispatcherQueryType queryType) {
    if (stepping_ && queryType == BT_CONTACT_POINT_ALGORITHMS &&
        (isTriggerZone(body0Wrap->getCollisionObject()) || isTriggerZone(body1Wrap->getCollisionObject())) &&
        boxAndCapsule(body0Wrap->getCollisionShape()->getShapeType(), body1Wrap->getCollisionShape()->getShapeType())) {
        btCollisionAlgorithmConstructionInfo ci;
        ci.m_dispatcher1 = this;
        ci.m_manifold = sharedManifold;
        void* memory = allocateCollisionAlgorithm(sizeof(ManifoldOnlyAlgorithm));
        return new (memory) ManifoldOnlyAlgorithm(sharedManifold, ci);
    }
    return btCollisionDispatcher::findAlgorithm(body0Wrap, body1Wrap, sharedManifold, queryType);
}

}  // namespace physics::detail
