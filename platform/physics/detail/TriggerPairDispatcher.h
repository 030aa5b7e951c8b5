// Bullet's dispatcher, except that inside a step a trigger zone and a
// capsule passing through it get an algorithm that computes no contact
// points. Trigger overlaps are decided by WorldImpl's own exact test and
// their contact points are never read, yet Bullet's narrowphase for them
// (GJK and EPA against the player's capsules) was half of a step's cost.
// The stand-in keeps a contact manifold for exactly as long as Bullet's
// convex algorithm would, so the list of manifolds, whose order decides the
// order the solver meets contacts in, stays as it was.
#pragma once

#include <btBulletCollisionCommon.h>

namespace physics::detail {

class TriggerPairDispatcher : public btCollisionDispatcher {
public:
    using btCollisionDispatcher::btCollisionDispatcher;

    // On while the world steps; queries (contact tests, sweeps) get
    // Bullet's own algorithms.
    void setStepping(bool on) { stepping_ = on; }

    btCollisionAlgorithm* findAlgorithm(const btCollisionObjectWrapper* body0Wrap,
                                        const btCollisionObjectWrapper* body1Wrap,
                                        btPersistentManifold* sharedManifold,
                                        ebtDispatcherQueryType queryType) override;

private:
    bool stepping_ = false;
};

}  // namespace physics::detail
