// A built collision shape and whatever it needs to stay alive (the triangle
// data of a mesh). `root` is what collision objects use.
#pragma once

#include <btBulletCollisionCommon.h>

#include <memory>
#include <vector>

namespace physics::detail {

struct ShapeHolder {
    std::unique_ptr<btCollisionShape> local;      // the collider's own shape
    std::unique_ptr<btTriangleMesh> mesh;         // triangle data of a mesh shape
    std::unique_ptr<btCompoundShape> compound;    // local shape at the collider's centre
    btCollisionShape* root() const { return compound ? static_cast<btCollisionShape*>(compound.get()) : local.get(); }
};

}  // namespace physics::detail
