// Collider components: the shapes other things bump into. A collider on an
// object with a Rigidbody becomes part of that body; otherwise it is a static
// collider that follows its object's transform (synced before each step).
// A trigger collider blocks nothing and reports controllers and rigid bodies
// entering and leaving it (onTriggerEnter / onTriggerExit on both objects).
// Contact rules read the owning object's tag at contact time.
//
// Sizes are in world units before the object's scale; the scale is taken when
// the collider is (re)built, i.e. after any setter or when it is enabled.
#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace physics {

namespace detail {
struct ShapeHolder;
struct ShapeDeleter {
    void operator()(ShapeHolder* shape) const;
};
using ShapePtr = std::unique_ptr<ShapeHolder, ShapeDeleter>;
}  // namespace detail

class Collider : public engine::Component {
public:
    bool isTrigger() const { return isTrigger_; }
    void setTrigger(bool trigger);
    // Offset of the shape from the object's origin, in the object's space.
    const engine::vec3& center() const { return center_; }
    void setCenter(const engine::vec3& center);

    void onEnable() override;
    void onDisable() override;

    // The shape at this scale, centre applied. Used by the world.
    detail::ShapePtr buildShape(const engine::vec3& scale) const;

protected:
    Collider() = default;
    void changed();  // the shape must be rebuilt
    virtual detail::ShapePtr buildLocalShape(const engine::vec3& scale) const = 0;

private:
    bool isTrigger_ = false;
    engine::vec3 center_{0.0f};
};

// An oriented box (the object's rotation orients it).
class BoxCollider : public Collider {
public:
    const engine::vec3& size() const { return size_; }
    void setSize(const engine::vec3& size);

protected:
    detail::ShapePtr buildLocalShape(const engine::vec3& scale) const override;

private:
    engine::vec3 size_{1.0f};
};

class SphereCollider : public Collider {
public:
    float radius() const { return radius_; }
    void setRadius(float radius);

protected:
    detail::ShapePtr buildLocalShape(const engine::vec3& scale) const override;

private:
    float radius_ = 0.5f;
};

// Upright capsule (along the object's y axis); height is the total height.
class CapsuleCollider : public Collider {
public:
    float radius() const { return radius_; }
    float height() const { return height_; }
    void setRadius(float radius);
    void setHeight(float height);

protected:
    detail::ShapePtr buildLocalShape(const engine::vec3& scale) const override;

private:
    float radius_ = 0.5f;
    float height_ = 2.0f;
};

// Ramps and other level geometry. Convex: the hull of the vertices (usable on
// a rigid body). Not convex: the triangles (static only; a rigid body uses
// the hull instead).
class MeshCollider : public Collider {
public:
    void setMesh(std::vector<engine::vec3> vertices, std::vector<std::uint32_t> triangleIndices);
    void setConvex(bool convex);
    bool convex() const { return convex_; }
    const std::vector<engine::vec3>& vertices() const { return vertices_; }

protected:
    detail::ShapePtr buildLocalShape(const engine::vec3& scale) const override;

private:
    std::vector<engine::vec3> vertices_;
    std::vector<std::uint32_t> indices_;
    bool convex_ = false;
};

}  // namespace physics
