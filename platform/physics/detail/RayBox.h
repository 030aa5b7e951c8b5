// Rays against the world with boxes tested exactly (a slab test in the
// box's own frame) instead of Bullet's general convex cast, which costs the
// bot's many short landing rays most of their time. Every other shape, and
// a ray that starts inside a box, goes to Bullet's own test, so what the
// callback collects is what btCollisionWorld::rayTest would have.
#pragma once

#include <btBulletCollisionCommon.h>

#include <vector>

namespace physics::detail {

// The entry of the segment from -> to (in the box's frame) into the box of
// half extents `half`: its fraction along the segment and the face normal.
// False when it misses, or starts inside (entry undefined).
bool rayEntersBox(const btVector3& from, const btVector3& to, const btVector3& half, btScalar& fraction,
                  btVector3& normal);

// Like world.rayTest(from, to, callback), with boxes tested by rayEntersBox.
void rayTestFast(const btCollisionWorld& world, btBroadphaseInterface& broadphase, const btVector3& from,
                 const btVector3& to, btCollisionWorld::RayResultCallback& callback);

// The same tests against the listed objects only (those whose bounds the
// ray may meet, found without the broadphase), in list order.
void rayTestListed(const btCollisionWorld& world, const std::vector<const btCollisionObject*>& objects,
                   const btVector3& from, const btVector3& to, btCollisionWorld::RayResultCallback& callback);

}  // namespace physics::detail
