// glm <-> Bullet conversions, for the physics library's own sources.
#pragma once

#include "platform/engine/Math.h"

#include <btBulletCollisionCommon.h>

namespace physics::detail {

// Converts vectors and rotations both ways and builds Bullet transforms from a position and a
// rotation. btQuaternion's constructor takes w last and engine::quat's takes it first, so the
// argument order must stay as written.
inline btVector3 toBt(const engine::vec3& v) { return {v.x, v.y, v.z}; }
inline btQuaternion toBt(const engine::quat& q) { return {q.x, q.y, q.z, q.w}; }
inline engine::vec3 toGlm(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline engine::quat toGlm(const btQuaternion& q) { return engine::quat(q.w(), q.x(), q.y(), q.z()); }
inline btTransform toBt(const engine::vec3& p, const engine::quat& q) { return btTransform(toBt(q), toBt(p)); }

}  // namespace physics::detail
