// The physics layer on a real Bullet world: collide-and-slide, contacts,
// triggers, ray casts and removal.
#include "platform/engine/Engine.h"
#include "platform/physics/CharacterController.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace engine;
using namespace physics;

namespace {

struct Recorder : Component {
    std::vector<ControllerHit> hits;
    std::vector<std::string> events;
    int stays = 0;
    std::size_t lastStayPoints = 0;
    vec3 lastStayNormal{0.0f};
    void onControllerColliderHit(const ControllerHit& h) override { hits.push_back(h); }
    void onCollisionEnter(const Collision& c) override { events.push_back("enter " + c.other->name()); }
    void onCollisionStay(const Collision& c) override {
        ++stays;
        lastStayPoints = c.contacts.size();
        if (!c.contacts.empty()) lastStayNormal = c.contacts.front().normal;
    }
    void onCollisionExit(const Collision& c) override {
        events.push_back("exit " + (c.other ? c.other->name() : std::string("?")));
    }
    void onTriggerEnter(GameObject& o) override { events.push_back("trigger+ " + o.name()); }
    void onTriggerExit(GameObject& o) override { events.push_back("trigger- " + o.name()); }
};

struct World {
    Engine engine;
    PhysicsWorld physics{engine};

    GameObject& box(const std::string& name, vec3 center, vec3 size, vec3 euler = vec3(0.0f), bool trigger = false) {
        GameObject& o = engine.createObject(name);
        o.transform().setPositionAndRotation(center, fromEuler(euler));
        auto& b = o.addComponent<BoxCollider>();
        b.setSize(size);
        b.setTrigger(trigger);
        return o;
    }
    GameObject& walker(vec3 at) {
        GameObject& o = engine.createObject("walker");
        o.transform().setPosition(at);
        o.addComponent<CharacterController>();
        o.addComponent<Recorder>();
        return o;
    }
};

}  // namespace

TEST(Controller, SlidesAlongAWallAndReportsTheTouch) {
    World w;
    GameObject& wall = w.box("wall", {0, 1, 2}, {20, 4, 0.2f});
    wall.setTag("Wall");
    GameObject& me = w.walker({0, 1.5f, 0});
    auto& cc = *me.getComponent<CharacterController>();
    // 45 degrees into the wall: the part along the wall survives.
    for (int i = 0; i < 30; ++i) cc.Move(vec3(0.1f, 0.0f, 0.1f));
    const vec3 p = me.transform().position();
    EXPECT_NEAR(p.z, 2 - 0.1f - cc.radius() - cc.skinWidth(), 0.01f);
    EXPECT_GT(p.x, 2.0f);
    auto& rec = *me.getComponent<Recorder>();
    ASSERT_FALSE(rec.hits.empty());
    const ControllerHit& h = rec.hits.back();
    EXPECT_EQ(h.other, &wall);
    EXPECT_EQ(h.other->tag(), "Wall");
    EXPECT_NEAR(h.normal.z, -1.0f, 1e-3f);
    EXPECT_NEAR(glm::length(h.normal), 1.0f, 1e-4f);
    EXPECT_NEAR(h.point.z, 1.9f, 0.02f);
    EXPECT_NEAR(glm::length(h.moveDirection), 1.0f, 1e-4f);
    EXPECT_FALSE(cc.isGrounded());
    EXPECT_EQ(cc.collisionFlags(), kCollidedSides);
}

TEST(Controller, GroundedOnlyAfterAMoveThatTouchedBelowAndDisabledDoesNotMove) {
    World w;
    w.box("floor", {0, -0.5f, 0}, {50, 1, 50});
    GameObject& me = w.walker({0, 1.5f, 0});
    auto& cc = *me.getComponent<CharacterController>();
    cc.Move({0, -1, 0});
    EXPECT_TRUE(cc.isGrounded());
    EXPECT_NEAR(me.transform().position().y, 1.0f + cc.skinWidth(), 0.01f);
    cc.Move({0, 0.5f, 0});
    EXPECT_FALSE(cc.isGrounded());
    cc.setEnabled(false);
    const vec3 before = me.transform().position();
    EXPECT_EQ(cc.Move({5, 0, 0}), kCollidedNone);
    EXPECT_EQ(me.transform().position(), before);
}

TEST(Controller, CentreOffsetsTheCapsuleAndSteepSlopesAreNotClimbed) {
    World w;
    w.box("floor", {0, -0.5f, 0}, {50, 1, 50});
    GameObject& me = w.walker({0, 0.5f, 0});
    auto& cc = *me.getComponent<CharacterController>();
    cc.setCenter({0, 1, 0});  // the object's origin at the feet
    cc.Move({0, -1, 0});
    EXPECT_NEAR(me.transform().position().y, cc.skinWidth(), 0.01f);
    // A 60-degree slope ahead: walking into it does not lift us.
    w.box("slope", {0, 0, 4}, {10, 0.5f, 10}, {-60, 0, 0});
    for (int i = 0; i < 60; ++i) cc.Move({0, -0.05f, 0.1f});
    EXPECT_LT(me.transform().position().y, 0.6f);
}

TEST(Controller, ACapsuleThatDropsBetweenTwoEdgesCanJumpOutOfTheGap) {
    // Two blocks about 0.97 apart, narrower than the capsule: it comes to rest on
    // both edges, and a jump with some forward speed must still carry it up.
    World w;
    // (Taken from a generated course where a player got stuck.)
    w.box("behind", {0.092f, 0.624f, -2.928f}, {3.311f, 1, 4.885f}, {0, -1.28f, 0});
    w.box("ahead", {-0.191f, 0.567f, 2.417f}, {4.091f, 1, 3.86f}, {0, -4.499f, 0});
    GameObject& me = w.walker({0, 2.3f, 0});
    auto& cc = *me.getComponent<CharacterController>();
    for (int i = 0; i < 30; ++i) cc.Move({0, -0.1f, 0});
    ASSERT_TRUE(cc.isGrounded());
    const float rest = me.transform().position().y;
    for (int i = 0; i < 10; ++i) cc.Move({0, 0.08f, 0.066f});
    EXPECT_GT(me.transform().position().y, rest + 0.5f);
    EXPECT_GT(me.transform().position().z, 0.3f);
}

TEST(Triggers, ReportEnterAndLeaveToBothSidesWithoutBlocking) {
    World w;
    GameObject& zone = w.box("zone", {0, 1, 3}, {4, 4, 1}, vec3(0.0f), true);
    zone.addComponent<Recorder>();
    GameObject& me = w.walker({0, 1, 0});
    auto& cc = *me.getComponent<CharacterController>();
    for (int i = 0; i < 60; ++i) {
        cc.Move({0, 0, 0.1f});
        w.engine.runFrame(0.02);
    }
    EXPECT_GT(me.transform().position().z, 5.0f);  // went through
    EXPECT_TRUE(me.getComponent<Recorder>()->hits.empty());
    EXPECT_EQ(me.getComponent<Recorder>()->events, (std::vector<std::string>{"trigger+ zone", "trigger- zone"}));
    EXPECT_EQ(zone.getComponent<Recorder>()->events,
              (std::vector<std::string>{"trigger+ walker", "trigger- walker"}));
}

// A walker wholly inside a turned zone (the case decided without the exact
// pair test) stays in it while it moves about inside, and leaves it once any
// part is out and then all of it.
TEST(Triggers, AWalkerWhollyInsideATurnedZoneStaysInUntilItIsOut) {
    World w;
    w.box("zone", {0, 2, 0}, {10, 6, 4}, vec3(0, 30, 0), true);
    GameObject& me = w.walker({0, 2, 0});
    auto& events = me.getComponent<Recorder>()->events;
    const vec3 along = fromEuler(0, 30, 0) * vec3(1, 0, 0);  // the zone's long side
    for (float s : {0.0f, 2.0f, -2.0f, 3.0f}) {
        me.transform().setPosition(vec3(0, 2, 0) + along * s);
        w.engine.runFrames(3, 0.02);
    }
    EXPECT_EQ(events, std::vector<std::string>{"trigger+ zone"});
    me.transform().setPosition(vec3(0, 2, 0) + along * 4.8f);  // its far half is out
    w.engine.runFrames(3, 0.02);
    EXPECT_EQ(events, std::vector<std::string>{"trigger+ zone"});
    me.transform().setPosition(vec3(0, 2, 0) + along * 6.0f);
    w.engine.runFrames(3, 0.02);
    EXPECT_EQ(events, (std::vector<std::string>{"trigger+ zone", "trigger- zone"}));
}

TEST(Bodies, FallLandAndReportBeginContinuingAndEnd) {
    World w;
    w.physics.setGravity({0, -10, 0});
    w.box("floor", {0, -0.5f, 0}, {50, 1, 50});
    GameObject& ball = w.engine.createObject("ball");
    ball.transform().setPosition({0, 2, 0});
    ball.addComponent<SphereCollider>().setRadius(0.5f);
    auto& body = ball.addComponent<Rigidbody>();
    auto& rec = ball.addComponent<Recorder>();
    w.engine.runFrames(60, 0.02);
    EXPECT_NEAR(ball.transform().position().y, 0.5f, 0.05f);
    EXPECT_EQ(rec.events, std::vector<std::string>{"enter floor"});
    EXPECT_GT(rec.stays, 30);
    EXPECT_GE(rec.lastStayPoints, 1u);
    EXPECT_NEAR(rec.lastStayNormal.y, 1.0f, 1e-3f);  // away from the floor
    body.setVelocity({0, 8, 0});
    w.engine.runFrames(10, 0.02);
    EXPECT_EQ(rec.events, (std::vector<std::string>{"enter floor", "exit floor"}));
    // Kinematic and gravity off: it stays where its object is put.
    body.setKinematic(true);
    body.setUseGravity(false);
    ball.transform().setPosition({3, 5, 0});
    w.engine.runFrames(10, 0.02);
    EXPECT_EQ(ball.transform().position(), vec3(3, 5, 0));
}

TEST(Queries, RaycastSkipsTriggersAndDestroyedCollidersAreGone) {
    World w;
    w.box("zone", {0, 0, 2}, {2, 2, 1}, vec3(0.0f), true);
    GameObject& wall = w.box("wall", {0, 0, 5}, {2, 2, 1});
    RaycastHit hit;
    ASSERT_TRUE(w.physics.raycast({0, 0, 0}, {0, 0, 2}, 100, hit));
    EXPECT_EQ(hit.object, &wall);
    EXPECT_NEAR(hit.point.z, 4.5f, 1e-3f);
    EXPECT_NEAR(hit.normal.z, -1.0f, 1e-3f);
    EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);
    ASSERT_TRUE(w.physics.raycast({0, 0, 0}, {0, 0, 1}, 100, hit, true));
    EXPECT_EQ(hit.object->name(), "zone");
    EXPECT_FALSE(w.physics.raycast({0, 0, 0}, {0, 0, 0}, 100, hit));  // no direction
    w.engine.destroy(wall);
    w.engine.runFrame(0.02);
    EXPECT_FALSE(w.physics.raycast({0, 0, 0}, {0, 0, 1}, 100, hit));
}

TEST(Queries, StaticCollidersFollowTheirObject) {
    World w;
    GameObject& wall = w.box("wall", {0, 0, 5}, {2, 2, 1});
    wall.transform().setPosition({0, 0, 10});
    w.engine.runFrame(0.02);  // synced before the step
    RaycastHit hit;
    ASSERT_TRUE(w.physics.raycast({0, 0, 0}, {0, 0, 1}, 100, hit));
    EXPECT_NEAR(hit.point.z, 9.5f, 1e-3f);
}

// Straight-down rays take a shortcut past the broadphase (a grid of the
// level built on first use); it must see every change the broadphase would.
TEST(Queries, DownwardRaysSeeLevelChangesAndMovingThings) {
    World w;
    std::vector<GameObject*> tiles;
    for (int x = 0; x < 8; ++x)
        for (int z = 0; z < 8; ++z)
            tiles.push_back(&w.box("tile", {x * 3.0f, (x + z) * 0.25f, z * 3.0f}, {2, 1, 2}));
    w.box("zone", {30, 0, 30}, {4, 4, 4}, vec3(0.0f), true);
    const vec3 down(0, -1, 0);
    auto floorAt = [&](float x, float z, RaycastHit& hit) { return w.physics.raycast({x, 20, z}, down, 40, hit); };

    RaycastHit hit;
    for (int x = 0; x < 8; ++x)
        for (int z = 0; z < 8; ++z) {
            ASSERT_TRUE(floorAt(x * 3.0f + 0.9f, z * 3.0f - 0.9f, hit)) << x << "," << z;
            EXPECT_EQ(hit.object, tiles[static_cast<std::size_t>(x * 8 + z)]);
            EXPECT_NEAR(hit.point.y, (x + z) * 0.25f + 0.5f, 1e-4f);
            EXPECT_NEAR(hit.normal.y, 1.0f, 1e-4f);
        }
    EXPECT_FALSE(floorAt(1.5f, 1.5f, hit)) << "between tiles";
    EXPECT_FALSE(floorAt(30, 30, hit)) << "triggers are skipped";
    ASSERT_TRUE(w.physics.raycast({30, 20, 30}, down, 40, hit, true));
    EXPECT_EQ(hit.object->name(), "zone");
    EXPECT_FALSE(w.physics.raycast({0, 20, 0}, down, 19.0f, hit)) << "too short";

    // Game code moves a tile: it is found where it went, not where it was.
    tiles[0]->transform().setPosition({1.5f, 2, 1.5f});
    w.engine.runFrame(0.02);
    ASSERT_TRUE(floorAt(1.5f, 1.5f, hit));
    EXPECT_EQ(hit.object, tiles[0]);
    EXPECT_NEAR(hit.point.y, 2.5f, 1e-4f);
    EXPECT_FALSE(floorAt(-0.9f, -0.9f, hit));

    // A new collider, a removed one, and a controller walking under the ray.
    GameObject& added = w.box("added", {40, 0, 40}, {2, 1, 2});
    ASSERT_TRUE(floorAt(40, 40, hit));
    EXPECT_EQ(hit.object, &added);
    w.engine.destroy(*tiles[9]);
    w.engine.runFrame(0.02);
    EXPECT_FALSE(floorAt(3, 3, hit));
    GameObject& walker = w.walker({45, 2, 45});
    w.engine.runFrame(0.02);
    ASSERT_TRUE(floorAt(45, 45, hit));
    EXPECT_EQ(hit.object, &walker);
    EXPECT_EQ(hit.collider, nullptr);
    walker.transform().setPosition({80, 2, 80});  // beyond the level: no cell holds it
    w.engine.runFrame(0.02);
    EXPECT_FALSE(floorAt(45, 45, hit));
    ASSERT_TRUE(floorAt(80, 80, hit));
    EXPECT_EQ(hit.object, &walker);
}
