/*
 * Checks when the engine calls a component during a frame, and when routines resume. Recorder
 * components append their callbacks to the shared g_calls log, which the tests using it clear
 * first and then compare with the expected order. Ticker counts updates and fixed steps under
 * different time scales, and Waiter notes the frame numbers on which its routine resumes. Frames
 * are run by hand with a given length, so the results don't depend on the real clock.
 */
#include "platform/engine/Engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace engine;

namespace {
std::vector<std::string> g_calls;

struct Recorder : Component {
    std::string name;
    explicit Recorder(std::string n) : name(std::move(n)) {}
    void awake() override { g_calls.push_back(name + ".awake"); }
    void start() override { g_calls.push_back(name + ".start"); }
    void fixedUpdate() override { g_calls.push_back(name + ".fixed"); }
    void update() override { g_calls.push_back(name + ".update"); }
    void lateUpdate() override { g_calls.push_back(name + ".late"); }
    void onDestroy() override { g_calls.push_back(name + ".destroy"); }
};

struct Ticker : Component {
    int frames = 0, fixed = 0;
    void update() override { ++frames; }
    void fixedUpdate() override { ++fixed; }
};
}  // namespace

// The component wakes as it is added, before any frame, which is why its awake precedes the first
// poll. Start waits for the frame and comes after polling but before the first fixed step.
TEST(Frame, RunsThePhasesInOrder) {
    g_calls.clear();
    Engine e;
    e.addPoller([] { g_calls.push_back("poll"); });
    e.setPhysicsStepper([](float) { g_calls.push_back("physics"); });
    e.setRenderer([] { g_calls.push_back("render"); });
    GameObject& o = e.createObject("o");
    o.addComponent<Recorder>("a");
    // The fixed step equals the frame length, so the first frame holds exactly one step.
    e.time().setFixedDeltaTime(0.02f);
    e.runFrame(0.02);
    e.destroy(o);
    // A frame of no length still polls and renders but makes no fixed step; the destruction comes
    // last, after rendering.
    e.runFrame(0.0);
    // An object marked for destruction gets no further updates.
    std::vector<std::string> expected = {"a.awake", "poll", "a.start", "a.fixed", "physics", "a.update",
                                         "a.late",  "render", "poll", "render", "a.destroy"};
    EXPECT_EQ(g_calls, expected);
}

TEST(Frame, AwakeWaitsForTheWholeBuildAndInactiveObjectsSleep) {
    g_calls.clear();
    Engine e;
    {
        // While the scope lives, awake calls are held back, so components can be added before the
        // whole set of objects exists. The inner block ends the scope, and that releases them.
        Engine::BuildScope scope(e);
        e.createObject("first").addComponent<Recorder>("first");
        GameObject& hidden = e.createObject("hidden");
        hidden.setActive(false);
        hidden.addComponent<Recorder>("hidden");
        EXPECT_TRUE(g_calls.empty());
    }
    EXPECT_EQ(g_calls, std::vector<std::string>{"first.awake"});
    // An object that was inactive when the scope ended wakes when it is first activated, without
    // waiting for a frame.
    e.findIncludingInactive("hidden")->setActive(true);
    EXPECT_EQ(g_calls.back(), "hidden.awake");
}

TEST(Frame, FixedStepsFollowScaledTimeIncludingThePausedAndFrozenScales) {
    Engine e;
    auto& t = e.createObject("t").addComponent<Ticker>();
    e.time().setFixedDeltaTime(0.02f);
    e.runFrames(60, 1.0 / 60);  // one second
    EXPECT_EQ(t.frames, 60);
    // One second holds 1 / 0.02 = 50 fixed steps, although 60 frames were drawn.
    EXPECT_EQ(t.fixed, 50);

    e.time().setTimeScale(kPausedTimeScale);
    // Ten real seconds at this scale add only about 0.000001 s of game time, far short of another
    // 0.02 s step.
    e.runFrames(600, 1.0 / 60);
    EXPECT_EQ(t.fixed, 50);
    EXPECT_NEAR(e.time().deltaTime(), 1.0 / 60 * 1e-7, 1e-12);

    e.time().setTimeScale(0.0);
    e.runFrames(10, 1.0 / 60);
    EXPECT_EQ(e.time().deltaTime(), 0.0f);
    EXPECT_EQ(t.fixed, 50);
    // Updates go on whatever the scale: 60 + 600 + 10 frames.
    EXPECT_EQ(t.frames, 670);
}

namespace {
// Waits once, in scaled or real time, and logs the frame on which it resumes, then logs again
// after NextFrame. The vector belongs to the test and must outlive the component.
struct Waiter : Component {
    std::vector<std::int64_t>* resumedAt;
    double seconds;
    bool real;
    Waiter(std::vector<std::int64_t>* r, double s, bool rl) : resumedAt(r), seconds(s), real(rl) {}
    void start() override { startRoutine(run()); }
    Routine run() {
        if (real)
            co_await WaitRealSeconds{seconds};
        else
            co_await WaitSeconds{seconds};
        resumedAt->push_back(engine().time().frameCount());
        co_await NextFrame{};
        resumedAt->push_back(engine().time().frameCount());
    }
};
}  // namespace

TEST(Routines, WaitInScaledTime) {
    struct Case {
        double scale, seconds;
        bool real;
        std::int64_t frame;  // frame on which the wait ends (starting on frame 1)
    };
    // The routine starts on frame 1, so a wait of n frames ends on frame n + 1. In the second row
    // a frame adds 1/60 * 1e-7, about 1.67e-9 s; two of them pass 2e-9, hence frame 3. At half
    // speed one second takes 120 frames, hence 121.
    const Case cases[] = {
        {1.0, 1.0, false, 61},             // 60 frames of 1/60 s
        {kPausedTimeScale, 2e-9, false, 3},  // the automatic restart: ~0.02 s of real time
        {0.5, 1.0, false, 121},
        {0.0, 1.0, true, 61},  // real time ignores the freeze
    };
    for (const Case& c : cases) {
        Engine e;
        std::vector<std::int64_t> resumed;
        e.time().setTimeScale(c.scale);
        e.createObject("w").addComponent<Waiter>(&resumed, c.seconds, c.real);
        // 200 frames leave room for the longest case, which resumes on frames 121 and 122.
        e.runFrames(200, 1.0 / 60);
        ASSERT_EQ(resumed.size(), 2u) << "scale " << c.scale;
        EXPECT_EQ(resumed[0], c.frame) << "scale " << c.scale;
        EXPECT_EQ(resumed[1], c.frame + 1);
    }
}

TEST(Routines, AFrozenScaleNeverEndsAScaledWaitAndDestroyStopsTheRoutine) {
    Engine e;
    std::vector<std::int64_t> resumed;
    e.time().setTimeScale(0.0);
    GameObject& o = e.createObject("w");
    o.addComponent<Waiter>(&resumed, 0.1, false);
    e.runFrames(100, 1.0 / 60);
    EXPECT_TRUE(resumed.empty());
    // The routine is still pending, not dropped; it goes only when its object is destroyed.
    EXPECT_EQ(e.routineCount(), 1u);
    e.destroy(o);
    e.runFrames(2, 1.0 / 60);
    EXPECT_EQ(e.routineCount(), 0u);
}

TEST(Frame, ADisabledComponentStartsWhenItIsFirstEnabled) {
    g_calls.clear();
    Engine e;
    auto& r = e.createObject("o").addComponent<Recorder>("late");
    // It has already woken by now, as adding it to an active object does that at once; disabling
    // holds back start and the frame callbacks.
    r.setEnabled(false);
    e.runFrames(3, 1.0 / 60);
    EXPECT_EQ(g_calls, std::vector<std::string>{"late.awake"});
    r.setEnabled(true);
    e.runFrame(1.0 / 60);
    ASSERT_GE(g_calls.size(), 2u);
    EXPECT_EQ(g_calls[1], "late.start");  // before its first fixed step and update
    EXPECT_EQ(g_calls.back(), "late.late");
}

// Components that woke but could not start yet (their object went inactive)
// wait across frames; newcomers start past them, and the waiting ones start
// once an ancestor becomes active again.
TEST(Frame, WaitingComponentsStartWhenTheirParentIsActivatedAgain) {
    g_calls.clear();
    Engine e;
    GameObject& parent = e.createObject("parent");
    GameObject& child = e.createObject("child", &parent);
    child.addComponent<Recorder>("waiting");
    // Deactivated after the child woke but before any frame, which leaves its component woken and
    // not started.
    parent.setActive(false);
    e.runFrames(3, 1.0 / 60);
    EXPECT_EQ(g_calls, std::vector<std::string>{"waiting.awake"});

    e.createObject("other").addComponent<Recorder>("newcomer");
    e.runFrame(1.0 / 60);
    EXPECT_EQ(std::count(g_calls.begin(), g_calls.end(), "newcomer.start"), 1);
    EXPECT_EQ(std::count(g_calls.begin(), g_calls.end(), "waiting.start"), 0);

    parent.setActive(true);
    // Cleared so that the first entry below comes from the frame after the reactivation.
    g_calls.clear();
    e.runFrame(1.0 / 60);
    ASSERT_FALSE(g_calls.empty());
    EXPECT_EQ(g_calls.front(), "waiting.start");
}
