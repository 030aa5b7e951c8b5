// The frame passes call the components that have per-frame work from a kept
// list: the calls, their order and what a callback changing the scene does
// to the rest of the pass must be those of a walk over every object.
#include "platform/engine/Engine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace engine;

namespace {

std::vector<std::string> g_log;
bool g_act = false;  // the callbacks below change the scene only when set

struct Logger : Component {
    std::string name;
    explicit Logger(std::string n) : name(std::move(n)) {}
    void update() override { g_log.push_back(name + ".update"); }
    void lateUpdate() override { g_log.push_back(name + ".late"); }
};

// Nothing to do each frame: the passes learn to leave it out.
struct Quiet : Component {};

struct Deactivator : Logger {
    using Logger::Logger;
    void update() override {
        Logger::update();
        if (g_act) gameObject().setActive(false);
    }
};

// Destroys its own object (at the end of the frame) and creates another.
struct Spawner : Logger {
    using Logger::Logger;
    void update() override {
        Logger::update();
        if (!g_act) return;
        engine().destroy(gameObject());
        engine().createObject("n").addComponent<Logger>("n");
    }
};

}  // namespace

TEST(FramePasses, CallbacksThatChangeTheSceneMidPassGiveTheCallsOfAWalk) {
    g_log.clear();
    g_act = false;
    Engine e;
    GameObject& a = e.createObject("a");
    a.addComponent<Deactivator>("a1");
    a.addComponent<Logger>("a2");
    GameObject& b = e.createObject("b");
    b.addComponent<Spawner>("b1");
    b.addComponent<Logger>("b2");
    GameObject& c = e.createObject("c");
    c.addComponent<Quiet>();
    c.addComponent<Logger>("c1");
    e.runFrames(2);  // the second frame runs from the learnt list
    EXPECT_EQ(g_log, (std::vector<std::string>{"a1.update", "a2.update", "b1.update", "b2.update", "c1.update",
                                               "a1.late", "a2.late", "b1.late", "b2.late", "c1.late",
                                               "a1.update", "a2.update", "b1.update", "b2.update", "c1.update",
                                               "a1.late", "a2.late", "b1.late", "b2.late", "c1.late"}));

    // a1 deactivates its object: a2 is passed over. b1 destroys its object
    // (b2 still runs this pass, the object goes at the end of the frame) and
    // creates n, which starts on the next frame.
    g_log.clear();
    g_act = true;
    e.runFrame(1.0 / 60.0);
    g_act = false;
    EXPECT_EQ(g_log, (std::vector<std::string>{"a1.update", "b1.update", "b2.update", "c1.update", "c1.late"}));
    g_log.clear();
    e.runFrame(1.0 / 60.0);
    EXPECT_EQ(g_log, (std::vector<std::string>{"c1.update", "n.update", "c1.late", "n.late"}));

    // A component added later and an object activated again join in.
    g_log.clear();
    a.setActive(true);
    c.addComponent<Logger>("c2");
    e.runFrame(1.0 / 60.0);
    EXPECT_EQ(g_log, (std::vector<std::string>{"a1.update", "a2.update", "c1.update", "c2.update", "n.update",
                                               "a1.late", "a2.late", "c1.late", "c2.late", "n.late"}));
}

TEST(FramePasses, LookupsFollowRenamesTagsActivityAndDestroys) {
    Engine e;
    GameObject& first = e.createObject("x");
    EXPECT_EQ(e.find("x"), &first);
    first.setName("y");
    EXPECT_EQ(e.find("x"), nullptr);
    EXPECT_EQ(e.find("y"), &first);
    EXPECT_EQ(e.findWithTag("Finish"), nullptr);
    first.setTag("Finish");
    EXPECT_EQ(e.findWithTag("Finish"), &first);

    GameObject& second = e.createObject("y");
    second.setTag("Finish");
    first.setActive(false);
    EXPECT_EQ(e.find("y"), &second);
    EXPECT_EQ(e.findIncludingInactive("y"), &first);
    EXPECT_EQ(e.findWithTag("Finish"), &second);
    first.setActive(true);
    EXPECT_EQ(e.find("y"), &first) << "the first in creation order again";

    GameObject& child = e.createObject("leaf");
    EXPECT_EQ(e.find("y/leaf"), nullptr);
    child.setParent(&second, false);
    EXPECT_EQ(e.find("y/leaf"), &child);

    e.destroy(first);
    EXPECT_EQ(e.find("y"), &first) << "until the end of the frame";
    e.runFrame(0.0);
    EXPECT_EQ(e.find("y"), &second);
    EXPECT_EQ(e.findWithTag("Finish"), &second);
}
