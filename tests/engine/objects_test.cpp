/*
 * Checks the object tree: lookups, references, world transforms, component queries and
 * destruction. The tests build small hierarchies, change something above or beside an object, and
 * read the result back through another route, such as a path lookup or a child's world position.
 * Destruction is deferred: destroy() marks an object and the end of runFrame() frees it, so the
 * tests run a frame before expecting it gone. Marker counts onDestroy calls in an int owned by the
 * test, which stays readable after the component is freed.
 */
#include "platform/engine/Engine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace engine;

namespace {
struct Marker : Component {
    int* destroyed;
    explicit Marker(int* d) : destroyed(d) {}
    void onDestroy() override { ++*destroyed; }
};
}  // namespace

TEST(Objects, LookupByNamePathAndTagSeesOnlyActiveObjects) {
    Engine e;
    GameObject& canvas = e.createObject("gameCanvas");
    GameObject& splash = e.createObject("hitSplash", &canvas);
    GameObject& other = e.createObject("other");
    other.setTag("Deadly");

    EXPECT_EQ(e.find("gameCanvas/hitSplash"), &splash);
    // A name without a slash also finds nested objects, not just roots.
    EXPECT_EQ(e.find("hitSplash"), &splash);
    EXPECT_EQ(e.find("gameCanvas/missing"), nullptr);
    EXPECT_EQ(e.findWithTag("Deadly"), &other);
    EXPECT_EQ(splash.path(), "gameCanvas/hitSplash");

    canvas.setActive(false);
    // Only the canvas was switched off; the child counts as inactive through its parent.
    EXPECT_FALSE(splash.activeInHierarchy());
    EXPECT_EQ(e.find("gameCanvas/hitSplash"), nullptr);
    EXPECT_EQ(e.findIncludingInactive("gameCanvas/hitSplash"), &splash);
    // Searching from a known parent still finds the child, unlike find(), which passes over
    // inactive objects.
    EXPECT_EQ(canvas.findChild("hitSplash"), &splash);
}

TEST(Objects, RefsReadEmptyOnceTheObjectIsDestroyedAtTheEndOfTheFrame) {
    Engine e;
    int destroyed = 0;
    GameObject& parent = e.createObject("parent");
    GameObject& child = e.createObject("child", &parent);
    auto& marker = child.addComponent<Marker>(&destroyed);
    Ref<Marker> ref(&marker);
    ObjectRef objRef(&parent);

    // Only the parent is marked; the child and its marker go with it.
    e.destroy(parent);
    EXPECT_TRUE(ref);  // still there until the frame ends
    e.runFrame(1.0 / 60);
    EXPECT_FALSE(ref);
    EXPECT_FALSE(objRef);
    EXPECT_EQ(destroyed, 1);

    // The freed slot is reused with a new generation: the old ref stays empty.
    GameObject& fresh = e.createObject("fresh");
    EXPECT_FALSE(ref);
    EXPECT_EQ(ObjectRef(&fresh).get(), &fresh);
}

TEST(Objects, WorldTransformsFollowTheParentAndTurnsFollowTheConvention) {
    Engine e;
    GameObject& parent = e.createObject("parent");
    parent.transform().setPosition({10, 0, 0});
    parent.transform().setRotation(fromEuler(0, 90, 0));
    GameObject& child = e.createObject("child", &parent);
    // The child sits one unit along the parent's +z.
    child.transform().setLocalPosition({0, 0, 1});

    vec3 p = child.transform().position();
    EXPECT_NEAR(p.x, 11.0f, 1e-5);  // yaw 90 turns +z towards +x
    EXPECT_NEAR(p.z, 0.0f, 1e-5);

    GameObject& body = e.createObject("body");
    body.transform().turn(30.0f);
    EXPECT_NEAR(yawOf(body.transform().rotation()), 30.0f, 1e-4);
    body.transform().setRotation(fromEuler(10, 0, 0));
    EXPECT_LT(body.transform().forward().y, 0.0f);  // positive pitch looks down
    // A round trip through the quaternion must give the same angles, with the yaw as 250 and not
    // the equivalent -110.
    vec3 e3 = toEuler(fromEuler(20, 250, 5));
    EXPECT_NEAR(e3.x, 20, 1e-3);
    EXPECT_NEAR(e3.y, 250, 1e-3);
    EXPECT_NEAR(e3.z, 5, 1e-3);

    // Keeping the world pose means the local position is recomputed: x was 10 from the parent plus
    // 1 from the turned offset, and stays 11 without a parent.
    child.setParent(nullptr, true);
    EXPECT_NEAR(child.transform().position().x, 11.0f, 1e-5);
}

// World matrices are kept between reads: every change above an object must
// reach it (a stale matrix would leave level pieces where they were).
TEST(Objects, WorldPositionsFollowEveryChangeAboveThemAfterBeingRead) {
    Engine e;
    GameObject& root = e.createObject("root");
    GameObject& mid = e.createObject("mid", &root);
    GameObject& leaf = e.createObject("leaf", &mid);
    mid.transform().setLocalPosition({0, 0, 1});
    leaf.transform().setLocalPosition({0, 0, 1});
    // Positions are compared within a small distance because rotations leave rounding errors.
    auto near = [](vec3 a, vec3 b) { return glm::length(a - b) < 1e-4f; };
    // This read matters: it makes the engine work out the world position, so that the later
    // changes have a kept value to invalidate.
    EXPECT_TRUE(near(leaf.transform().position(), {0, 0, 2}));

    root.transform().setLocalPosition({5, 0, 0});
    EXPECT_TRUE(near(leaf.transform().position(), {5, 0, 2}));
    root.transform().setLocalRotation(fromEuler(0, 90, 0));
    // The chain of two units along +z now points along +x: 5 + 2 = 7.
    EXPECT_TRUE(near(leaf.transform().position(), {7, 0, 0}));
    root.transform().setLocalScale({2, 2, 2});
    // The scale doubles the chain but not the root's own position: 5 + 2 * 2 = 9.
    EXPECT_TRUE(near(leaf.transform().position(), {9, 0, 0}));
    mid.transform().turn(-90);
    // The leaf's offset in root space is now (-1, 0, 0), which with mid's (0, 0, 1) makes (-1, 0,
    // 1). Doubled and turned by the root's 90 degrees this is (2, 0, 2), and the root adds 5 to x.
    EXPECT_TRUE(near(leaf.transform().position(), {7, 0, 2}));
    leaf.transform().setLocalPosition({1, 0, 0});
    // Under mid's -90 turn the leaf's +x becomes +z, so the chain is straight again and gives 5 +
    // 2 * 2 = 9.
    EXPECT_TRUE(near(leaf.transform().position(), {9, 0, 0}));
    EXPECT_TRUE(near(leaf.transform().inverseTransformPoint(leaf.transform().position()), {0, 0, 0}));

    // Moved to another parent without keeping the world pose, then freed
    // when the old parent goes.
    GameObject& other = e.createObject("other");
    other.transform().setPosition({0, 10, 0});
    // Without keeping the world pose, the local (1, 0, 0) stays and is read from the new parent at
    // (0, 10, 0).
    leaf.setParent(&other, false);
    EXPECT_TRUE(near(leaf.transform().position(), {1, 10, 0}));
    GameObject& orphan = e.createObject("orphan", &mid);
    orphan.transform().setLocalPosition({0, 0, 0});
    const vec3 before = orphan.transform().position();
    EXPECT_TRUE(near(before, mid.transform().position()));
    e.destroy(orphan);
    e.runFrame(1.0 / 60);
    EXPECT_TRUE(near(leaf.transform().position(), {1, 10, 0}));
}

TEST(Objects, LookupsFollowNewComponentsAndReparenting) {
    Engine e;
    int destroyed = 0;
    GameObject& holder = e.createObject("holder");
    EXPECT_EQ(holder.getComponent<Marker>(), nullptr);  // a miss is remembered...
    auto& marker = holder.addComponent<Marker>(&destroyed);
    EXPECT_EQ(holder.getComponent<Marker>(), &marker);  // ...until a component is added
    EXPECT_EQ(holder.getComponents<Marker>().size(), 1u);
    auto& second = holder.addComponent<Marker>(&destroyed);
    // Components come back in the order they were added, and the single lookup gives the first.
    EXPECT_EQ(holder.getComponents<Marker>(), (std::vector<Marker*>{&marker, &second}));
    EXPECT_EQ(holder.getComponent<Marker>(), &marker);

    GameObject& hidden = e.createObject("hidden");
    hidden.setActive(false);
    // Activity is taken over from the new parent at once, so the holder drops out of find()
    // without being switched off itself.
    holder.setParent(&hidden);
    EXPECT_FALSE(holder.activeInHierarchy());
    EXPECT_EQ(e.find("holder"), nullptr);
    holder.setParent(nullptr);
    EXPECT_TRUE(holder.activeInHierarchy());
}

// Teardown frees a whole batch at its end; meanwhile the objects destroyed
// earlier in the batch are gone for every lookup, and children go before
// their parents.
TEST(Objects, ABatchOfDestroysHidesEachDestroyedObjectAtOnce) {
    // Notes, from inside its own onDestroy, whether a lookup by name still finds "first".
    struct Probe : Component {
        std::vector<std::string>* seen;
        explicit Probe(std::vector<std::string>* s) : seen(s) {}
        void onDestroy() override {
            Engine& e = gameObject().engine();
            seen->push_back(gameObject().name() + (e.find("first") ? " sees first" : " misses first"));
        }
    };
    // Both results live outside the block because components of the engine keep pointers to them.
    std::vector<std::string> seen;
    int destroyed = 0;
    {
        Engine e;
        GameObject& first = e.createObject("first");
        first.addComponent<Probe>(&seen);
        GameObject& second = e.createObject("second");
        second.addComponent<Probe>(&seen);
        GameObject& child = e.createObject("child", &second);
        child.addComponent<Marker>(&destroyed);
        for (int i = 0; i < 1000; ++i) e.createObject("box").addComponent<Marker>(&destroyed);
        // Ids are kept because the references themselves dangle once the frame has freed the
        // objects; resolve() can still be asked about an id.
        const ObjectId firstId = first.id(), childId = child.id();
        e.destroy(first);
        e.destroy(second);
        // The list takes in objects that also go through an earlier destroy or through their
        // parent. The count below shows that onDestroy still ran once per marker: 1000 boxes and
        // the child.
        for (GameObject* o : e.findAllWithTag("Untagged")) e.destroy(*o);
        e.runFrame(0.0);
        EXPECT_EQ(e.resolve(firstId), nullptr);
        EXPECT_EQ(e.resolve(childId), nullptr);
        EXPECT_EQ(e.objectCount(), 0u);
        EXPECT_EQ(destroyed, 1001);
        e.createObject("after");  // the engine keeps working; its ids are reused
        EXPECT_EQ(e.objectCount(), 1u);
    }
    // An object is still itself during its own onDestroy; later ones no longer find it.
    const std::vector<std::string> expected = {"first sees first", "second misses first"};
    EXPECT_EQ(seen, expected);
}
