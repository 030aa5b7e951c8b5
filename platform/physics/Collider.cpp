/*
 * Turns collider settings into Bullet shapes. Setters store the value as given and mark the object
 * dirty in its world, if it has one. buildShape then makes the scale usable, has the subclass
 * build its local shape and wraps that in a compound which carries the centre offset. Sizes are
 * made usable during the build, so the getters still return the raw values.
 */
#include "platform/physics/Collider.h"

#include "platform/engine/GameObject.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/detail/Access.h"
#include "platform/physics/detail/BulletConvert.h"
#include "platform/physics/detail/ShapeHolder.h"
#include "platform/physics/detail/WorldImpl.h"

#include <BulletCollision/CollisionShapes/btShapeHull.h>

#include <algorithm>
#include <cmath>

namespace physics {

namespace detail {
// Defined here because the header knows ShapeHolder as a forward declaration, and deleting an
// incomplete type could skip its destructor.
void ShapeDeleter::operator()(ShapeHolder* shape) const { delete shape; }
}  // namespace detail

namespace {
// Sizes below this are clamped so that Bullet never sees a degenerate shape.
constexpr float kMinExtent = 1e-4f;
// Negative sizes lose their sign, and NaN or infinity becomes the minimum: -2 gives 2, while 0
// gives 0.0001.
float safe(float v) { return std::isfinite(v) ? std::max(std::fabs(v), kMinExtent) : kMinExtent; }
engine::vec3 safe(const engine::vec3& v) { return {safe(v.x), safe(v.y), safe(v.z)}; }
float largest(const engine::vec3& s) { return std::max({std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)}); }
}  // namespace

void Collider::setTrigger(bool trigger) {
    isTrigger_ = trigger;
    changed();
}

void Collider::setCenter(const engine::vec3& center) {
    center_ = center;
    changed();
}

void Collider::onEnable() {
    if (auto* w = detail::worldOf(*this)) w->addCollider(*this);
}

void Collider::onDisable() {
    if (auto* w = detail::worldOf(*this)) w->removeCollider(*this);
}

void Collider::changed() {
    if (auto* w = detail::worldOf(*this)) w->markDirty(gameObject());
}

detail::ShapePtr Collider::buildShape(const engine::vec3& scale) const {
    detail::ShapePtr holder = buildLocalShape(safe(scale));
    holder->compound = std::make_unique<btCompoundShape>();
    // The offset takes the raw scale, sign included, so a mirrored object mirrors its centre: x of
    // 1 at scale -2 lands at -2, while the shape's own size stays positive.
    btTransform offset(btQuaternion::getIdentity(), detail::toBt(center_ * scale));
    holder->compound->addChildShape(offset, holder->local.get());
    return holder;
}

void BoxCollider::setSize(const engine::vec3& size) {
    size_ = size;
    changed();
}

detail::ShapePtr BoxCollider::buildLocalShape(const engine::vec3& scale) const {
    detail::ShapePtr h(new detail::ShapeHolder);
    h->local = std::make_unique<btBoxShape>(detail::toBt(safe(size_ * scale) * 0.5f));
    return h;
}

void SphereCollider::setRadius(float radius) {
    radius_ = radius;
    changed();
}

detail::ShapePtr SphereCollider::buildLocalShape(const engine::vec3& scale) const {
    detail::ShapePtr h(new detail::ShapeHolder);
    // A sphere cannot stretch along one axis, so the largest scale wins: radius 0.5 at scale (1,
    // 3, 2) becomes 1.5.
    h->local = std::make_unique<btSphereShape>(safe(radius_ * largest(scale)));
    return h;
}

void CapsuleCollider::setRadius(float radius) {
    radius_ = radius;
    changed();
}

void CapsuleCollider::setHeight(float height) {
    height_ = height;
    changed();
}

detail::ShapePtr CapsuleCollider::buildLocalShape(const engine::vec3& scale) const {
    detail::ShapePtr h(new detail::ShapeHolder);
    const float r = safe(radius_ * std::max(std::fabs(scale.x), std::fabs(scale.z)));
    const float total = safe(height_ * std::fabs(scale.y));
    // Bullet measures a capsule's height between the cap centres, so both radii come off: radius
    // 0.5 and height 2 leave 1. A total below the diameter is held at 0, which gives a sphere.
    h->local = std::make_unique<btCapsuleShape>(r, std::max(0.0f, total - 2.0f * r));
    return h;
}

void MeshCollider::setMesh(std::vector<engine::vec3> vertices, std::vector<std::uint32_t> triangleIndices) {
    vertices_ = std::move(vertices);
    indices_ = std::move(triangleIndices);
    changed();
}

void MeshCollider::setConvex(bool convex) {
    convex_ = convex;
    changed();
}

detail::ShapePtr MeshCollider::buildLocalShape(const engine::vec3& scale) const {
    detail::ShapePtr h(new detail::ShapeHolder);
    const bool triangles = !convex_ && !gameObject().getComponent<Rigidbody>() && indices_.size() >= 3;
    if (triangles) {
        h->mesh = std::make_unique<btTriangleMesh>();
        for (std::size_t i = 0; i + 2 < indices_.size(); i += 3) {
            const std::uint32_t a = indices_[i], b = indices_[i + 1], c = indices_[i + 2];
            if (a >= vertices_.size() || b >= vertices_.size() || c >= vertices_.size()) continue;  // bad index: skip
            h->mesh->addTriangle(detail::toBt(vertices_[a] * scale), detail::toBt(vertices_[b] * scale),
                                 detail::toBt(vertices_[c] * scale));
        }
        // When bad indices leave no triangles, the code falls through to the hull.
        if (h->mesh->getNumTriangles() > 0) {
            // The shape reads its triangles from h->mesh without owning it, so the holder has to
            // keep both.
            h->local = std::make_unique<btBvhTriangleMeshShape>(h->mesh.get(), true);
            return h;
        }
        h->mesh.reset();
    }
    auto hull = std::make_unique<btConvexHullShape>();
    // Passing false puts off the bounds update, which then runs once after the last point.
    for (const engine::vec3& v : vertices_) hull->addPoint(detail::toBt(v * scale), false);
    if (vertices_.empty()) hull->addPoint(btVector3(0, 0, 0), false);
    hull->recalcLocalAabb();
    h->local = std::move(hull);
    return h;
}

}  // namespace physics
