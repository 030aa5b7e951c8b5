/*
 * Finds where a ray meets the world's objects, entering boxes by a slab test and leaving the rest
 * to Bullet. rayTestFast lets the broadphase pick the objects and rayTestListed takes them from a
 * list, but both pass each one through the same process method. Hits go to the caller's callback,
 * whose closest fraction is shared state: boxes entered no nearer than that are dropped.
 */
#include "platform/physics/detail/RayBox.h"

namespace physics::detail {

bool rayEntersBox(const btVector3& from, const btVector3& to, const btVector3& half, btScalar& fraction,
                  btVector3& normal) {
    const btVector3 d = to - from;
    btScalar tmin = 0.0f;
    btScalar tmax = 1.0f;
    int axis = -1;
    btScalar side = 0.0f;
    for (int i = 0; i < 3; ++i) {
        // Parallel to this pair of faces: a division would blow up, and the segment either stays
        // between them all along or can never enter.
        if (btFabs(d[i]) < SIMD_EPSILON) {
            if (from[i] < -half[i] || from[i] > half[i]) return false;
            continue;
        }
        // Example: from x = -3 to x = 1 with half 1 gives t1 = 2/4 = 0.5 and t2 = 4/4 = 1. If y
        // and z stay inside, the fraction is 0.5 and the normal (-1, 0, 0).
        btScalar t1 = (-half[i] - from[i]) / d[i];
        btScalar t2 = (half[i] - from[i]) / d[i];
        btScalar s = -1.0f;  // entering through the -i face
        if (t1 > t2) {
            std::swap(t1, t2);
            s = 1.0f;
        }
        // The strict test leaves axis at -1 when the start is inside or on a face, since no entry
        // then lies beyond fraction 0.
        if (t1 > tmin) {
            tmin = t1;
            axis = i;
            side = s;
        }
        if (t2 < tmax) tmax = t2;
        if (tmin > tmax) return false;
    }
    if (axis < 0) return false;  // starts inside, or never enters
    fraction = tmin;
    normal = btVector3(0.0f, 0.0f, 0.0f);
    normal[axis] = side;
    return true;
}

namespace {

struct FastRayCallback : btBroadphaseRayCallback {
    FastRayCallback(const btCollisionWorld& world, const btVector3& from, const btVector3& to,
                    btCollisionWorld::RayResultCallback& result)
        : world_(world), from_(from), to_(to), result_(result) {
        // The broadphase walk wants what btSingleRayCallback sets up.
        btVector3 dir = to - from;
        dir.normalize();
        for (int i = 0; i < 3; ++i) {
            m_rayDirectionInverse[i] = dir[i] == 0.0f ? btScalar(BT_LARGE_FLOAT) : 1.0f / dir[i];
            m_signs[i] = m_rayDirectionInverse[i] < 0.0f;
        }
        // dir has unit length here, so this is the segment's length, where the broadphase walk
        // ends.
        m_lambda_max = dir.dot(to - from);
        fromTrans_.setIdentity();
        fromTrans_.setOrigin(from);
        toTrans_.setIdentity();
        toTrans_.setOrigin(to);
    }

    // Returning false ends rayTestListed's loop. True means go on, whether or not this object was
    // hit.
    bool process(const btBroadphaseProxy* proxy) override {
        if (result_.m_closestHitFraction == 0.0f) return false;  // nothing can be closer
        auto* object = static_cast<btCollisionObject*>(proxy->m_clientObject);
        if (!result_.needsCollision(object->getBroadphaseHandle())) return true;
        const btCollisionShape* shape = object->getCollisionShape();
        btTransform boxTrans = object->getWorldTransform();
        const btBoxShape* box = nullptr;
        if (shape->getShapeType() == BOX_SHAPE_PROXYTYPE) {
            box = static_cast<const btBoxShape*>(shape);
        } else if (shape->getShapeType() == COMPOUND_SHAPE_PROXYTYPE) {
            const auto* compound = static_cast<const btCompoundShape*>(shape);
            if (compound->getNumChildShapes() == 1 &&
                compound->getChildShape(0)->getShapeType() == BOX_SHAPE_PROXYTYPE) {
                box = static_cast<const btBoxShape*>(compound->getChildShape(0));
                // The box sits at the child's offset within the compound, so its pose combines
                // both transforms.
                boxTrans = boxTrans * compound->getChildTransform(0);
            }
        }
        if (box) {
            // Moving both end points into the box's frame leaves fractions along the segment
            // unchanged, so the result compares directly with the callback's.
            const btTransform inverse = boxTrans.inverse();
            btScalar fraction = 1.0f;
            btVector3 normal;
            if (rayEntersBox(inverse * from_, inverse * to_, box->getHalfExtentsWithMargin(), fraction, normal)) {
                if (fraction < result_.m_closestHitFraction) {
                    btVector3 worldNormal = boxTrans.getBasis() * normal;
                    btCollisionWorld::LocalRayResult hit(object, nullptr, worldNormal, fraction);
                    result_.addSingleResult(hit, true);
                }
                return true;
            }
            // A miss, or a start inside the box: Bullet decides the latter.
            const btVector3 localFrom = inverse * from_;
            // rayEntersBox returns false for a miss and for a start inside. A start beyond the
            // faces on some axis proves a miss; the others go on to Bullet.
            const btVector3 half = box->getHalfExtentsWithMargin();
            if (btFabs(localFrom.x()) > half.x() || btFabs(localFrom.y()) > half.y() || btFabs(localFrom.z()) > half.z())
                return true;
        }
        // This passes the object's own shape and pose, not the unwrapped child's, as Bullet goes
        // through a compound's children itself.
        world_.rayTestSingle(fromTrans_, toTrans_, object, shape, object->getWorldTransform(), result_);
        return true;
    }

    const btCollisionWorld& world_;
    btVector3 from_, to_;
    btTransform fromTrans_, toTrans_;
    btCollisionWorld::RayResultCallback& result_;
};

}  // namespace

void rayTestFast(const btCollisionWorld& world, btBroadphaseInterface& broadphase, const btVector3& from,
                 const btVector3& to, btCollisionWorld::RayResultCallback& callback) {
    FastRayCallback walk(world, from, to, callback);
    broadphase.rayTest(from, to, walk, btVector3(0, 0, 0), btVector3(0, 0, 0));
}

void rayTestListed(const btCollisionWorld& world, const std::vector<const btCollisionObject*>& objects,
                   const btVector3& from, const btVector3& to, btCollisionWorld::RayResultCallback& callback) {
    FastRayCallback walk(world, from, to, callback);
    for (const btCollisionObject* o : objects)
        if (!walk.process(o->getBroadphaseHandle())) break;
}

}  // namespace physics::detail
