// The exact ray-box test that stands in for Bullet's convex cast on boxes.
// Bullet's cast is only good to about a centimetre (it reports grazing hits
// beside an edge and blends normals there), so the reference here is the
// geometry itself: the hit lies on the surface of the box it names, with
// that face's normal, and no box holds any point of the ray before it.
#include "platform/physics/detail/RayBox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>

namespace {

struct Box {
    btTransform pose;  // of the box itself (a compound's child applied)
    btVector3 half;
    bool contains(const btVector3& world) const {
        const btVector3 l = pose.inverse() * world;
        return std::abs(l.x()) <= half.x() && std::abs(l.y()) <= half.y() && std::abs(l.z()) <= half.z();
    }
};

TEST(RayBox, HitsTheFirstBoxOnItsSurfaceLikeTheGeometrySays) {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher(&config);
    btDbvtBroadphase broadphase;
    btCollisionWorld world(&dispatcher, &broadphase, &config);

    std::mt19937 random(7);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btCollisionObject>> objects;
    std::vector<Box> boxes;
    for (int i = 0; i < 12; ++i) {
        const btVector3 half(0.5f + unit(random) * 0.4f, 0.3f + std::abs(unit(random)), 1.0f + unit(random) * 0.5f);
        auto box = std::make_unique<btBoxShape>(half);
        const btTransform pose(btQuaternion(btVector3(unit(random), unit(random), unit(random)).normalized(), unit(random) * 3),
                               btVector3(unit(random) * 6, unit(random) * 2, unit(random) * 6));
        auto o = std::make_unique<btCollisionObject>();
        o->setWorldTransform(pose);
        if (i % 2 == 0) {  // the colliders' own form: a box in a compound at the collider's centre
            const btTransform centre(btQuaternion::getIdentity(), btVector3(0.1f, -0.2f, 0.3f));
            auto compound = std::make_unique<btCompoundShape>();
            compound->addChildShape(centre, box.get());
            o->setCollisionShape(compound.get());
            shapes.push_back(std::move(compound));
            boxes.push_back({pose * centre, half});
        } else {
            o->setCollisionShape(box.get());
            boxes.push_back({pose, half});
        }
        world.addCollisionObject(o.get());
        shapes.push_back(std::move(box));
        objects.push_back(std::move(o));
    }
    world.updateAabbs();

    int hits = 0;
    for (int r = 0; r < 600; ++r) {
        const btVector3 from(unit(random) * 12, unit(random) * 8, unit(random) * 12);
        if (std::any_of(boxes.begin(), boxes.end(), [&](const Box& b) { return b.contains(from); })) continue;
        const btVector3 aim = boxes[static_cast<std::size_t>(r) % boxes.size()].pose.getOrigin();
        const btVector3 to = from + (aim - from) * 1.5f;  // through a box's centre: a sure hit
        btCollisionWorld::ClosestRayResultCallback fast(from, to), bullet(from, to);
        physics::detail::rayTestFast(world, broadphase, from, to, fast);
        world.rayTest(from, to, bullet);
        ASSERT_TRUE(fast.hasHit()) << "ray " << r;
        EXPECT_TRUE(bullet.hasHit()) << "ray " << r;
        ++hits;
        const std::size_t k = static_cast<std::size_t>(
            std::find_if(objects.begin(), objects.end(), [&](const auto& o) { return o.get() == fast.m_collisionObject; }) -
            objects.begin());
        ASSERT_LT(k, boxes.size());
        const Box& box = boxes[k];
        const btVector3 local = box.pose.inverse() * fast.m_hitPointWorld;
        EXPECT_NEAR(std::max({std::abs(local.x()) / box.half.x(), std::abs(local.y()) / box.half.y(),
                              std::abs(local.z()) / box.half.z()}),
                    1.0f, 1e-4f)
            << "on the surface, ray " << r;
        const btVector3 n = box.pose.getBasis().transpose() * fast.m_hitNormalWorld;
        EXPECT_NEAR(std::max({std::abs(n.x()), std::abs(n.y()), std::abs(n.z())}), 1.0f, 1e-4f) << "a face normal";
        EXPECT_LT(fast.m_hitNormalWorld.dot(to - from), 0.0f) << "facing the ray";
        for (int s = 0; s < 400; ++s) {  // nothing in the way
            const btVector3 p = from.lerp(to, fast.m_closestHitFraction * (static_cast<float>(s) / 400.0f) * 0.999f);
            for (const Box& b : boxes) ASSERT_FALSE(b.contains(p)) << "ray " << r << " passes through a box first";
        }
    }
    EXPECT_GT(hits, 300);
    for (auto& o : objects) world.removeCollisionObject(o.get());
}

TEST(RayBox, EntryFractionAndFaceOfAnAxisBox) {
    btScalar fraction = 0;
    btVector3 normal;
    ASSERT_TRUE(physics::detail::rayEntersBox({0, 5, 0}, {0, -5, 0}, {1, 1, 1}, fraction, normal));
    EXPECT_FLOAT_EQ(fraction, 0.4f);
    EXPECT_EQ(normal, btVector3(0, 1, 0));
    EXPECT_FALSE(physics::detail::rayEntersBox({3, 5, 0}, {3, -5, 0}, {1, 1, 1}, fraction, normal)) << "beside";
    EXPECT_FALSE(physics::detail::rayEntersBox({0, 5, 0}, {0, 2, 0}, {1, 1, 1}, fraction, normal)) << "short";
    EXPECT_FALSE(physics::detail::rayEntersBox({0, 0, 0}, {0, -5, 0}, {1, 1, 1}, fraction, normal))
        << "from inside: left to Bullet";
}

}  // namespace
