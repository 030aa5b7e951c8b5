// The movement model driven through the real controller in a real physics
// world: jump arcs, air-strafe gain, the speedrun wall rules, the speed
// checks, surf ramps, teleports.
#include "RunFixture.h"

#include <algorithm>
#include <vector>

using namespace runtest;
using engine::vec3;

namespace {

struct JumpCase {
    Mode mode;
    float period;  // seconds between two jumps
    float height;
};

// Frames on which a jump launched (vertical speed went up).
std::vector<int> jumpFrames(RunWorld& w, int frames, float* peak = nullptr) {
    std::vector<int> out;
    float prevVy = w.bhop->velocity.y;
    const float ground = w.pos().y;
    float top = ground;
    for (int f = 0; f < frames; ++f) {
        w.frames(1);
        if (w.bhop->velocity.y > prevVy + 1.0f) out.push_back(f);
        prevVy = w.bhop->velocity.y;
        top = std::max(top, w.pos().y);
    }
    if (peak) *peak = top - ground;
    return out;
}

}  // namespace

class JumpArc : public ::testing::TestWithParam<JumpCase> {};

TEST_P(JumpArc, LastsAndRisesAsTheModeSays) {
    RunWorld w(GetParam().mode);
    w.spawn();
    float height = 0.0f;
    std::vector<int> jumps = jumpFrames(w, 200, &height);
    ASSERT_GE(jumps.size(), 3u);
    const float period = static_cast<float>(jumps[2] - jumps[1]) * static_cast<float>(kFrame);
    EXPECT_NEAR(period, GetParam().period, 1.5f / 60.0f);
    // Gravity is applied before each frame's move, which costs the arc
    // v0 x dt / 2 at 60 frames per second (about 0.04).
    EXPECT_NEAR(height, GetParam().height - 5.2f / 120.0f, 0.03f);
}

INSTANTIATE_TEST_SUITE_P(Modes, JumpArc,
                         ::testing::Values(JumpCase{Mode::Classic, 2 * 5.2f / 15, 5.2f * 5.2f / 30},
                                           JumpCase{Mode::Speedrun, 2 * 5.2f / 12, 5.2f * 5.2f / 24}));

class AirStrafe : public ::testing::TestWithParam<double> {};

// The gain is 7 per second of turning in the air. The jump frame and the
// landing frame (whose move touches the floor) reset it, and the discrete arc
// is a little shorter than the continuous one: about 4.55 at 60 frames per
// second, approaching the nominal 4.85 at higher rates.
TEST_P(AirStrafe, ClassicTurnThroughAJumpGainsAboutFourPointEightFiveAndLandingResets) {
    const double frame = GetParam();
    RunWorld w(Mode::Classic);
    w.spawn();
    w.pressRight();  // held through everything
    int frames = 0;
    while (w.bhop->velocity.y < 4.0f && frames++ < 1200) w.engine.runFrame(frame);  // the jump
    float top = 0.0f;
    frames = 0;
    while (!w.cc().isGrounded() && frames++ < 1200) {
        top = std::max(top, w.bhop->speed);
        w.engine.runFrame(frame);
    }
    EXPECT_NEAR(top - 4.0f, 7.0f * 0.693f, 7.0f * 3.0f * static_cast<float>(frame));
    EXPECT_LT(top - 4.0f, 7.0f * 0.693f);
    EXPECT_FLOAT_EQ(w.bhop->speed, 4.0f);  // the floor touch reset it
    w.engine.runFrame(frame);
    EXPECT_GT(w.bhop->velocity.y, 4.0f);  // and the next frame jumps again
}

INSTANTIATE_TEST_SUITE_P(FrameRates, AirStrafe, ::testing::Values(1.0 / 60.0, 1.0 / 240.0));

TEST(AirStrafeWall, ClassicWallTouchInTheAirResetsAtOnce) {
    RunWorld w(Mode::Classic);
    w.box({0, 2, 1.2f}, {10, 4, 0.2f});
    w.spawn();
    w.frames(2);  // jumping
    w.bhop->speed = 9.0f;
    w.bhop->lastChSpeed = 9.0f;
    ASSERT_TRUE(w.runUntil([&] { return w.bhop->speed == 4.0f; }, 30));
    EXPECT_FALSE(w.cc().isGrounded());
}

TEST(SpeedrunWall, FirstHitKeepsEightyPercentUntilTheNextGroundFrame) {
    RunWorld w(Mode::Speedrun);
    w.box({0, 3, 4}, {20, 6, 0.5f});
    w.spawn();
    w.frames(2);  // landed, then jumped: the penalty is armed
    ASSERT_TRUE(w.bhop->toucheReset);
    w.bhop->speed = 20.0f;
    w.bhop->lastChSpeed = 20.0f;
    ASSERT_TRUE(w.runUntil([&] { return w.bhop->speed != 20.0f; }, 30));
    EXPECT_FLOAT_EQ(w.bhop->speed, 16.0f);
    EXPECT_FALSE(w.bhop->toucheReset);
    // Pressing into the wall for the rest of the jump, landing included.
    ASSERT_TRUE(w.runUntil([&] { return w.cc().isGrounded(); }, 120));
    EXPECT_FLOAT_EQ(w.bhop->speed, 16.0f);
    // The ground frame re-arms it: the next wall touch takes 20 % again.
    w.frames(1);
    EXPECT_FLOAT_EQ(w.bhop->speed, 16.0f * 0.8f);
}

struct ContactCase {
    const char* name;
    float speed;
    bool armed;
    float normalY;
    float expectSpeed;
    bool expectArmed;
};

class SpeedrunContact : public ::testing::TestWithParam<ContactCase> {};

TEST_P(SpeedrunContact, FollowsTheWallRule) {
    const ContactCase& c = GetParam();
    RunWorld w(Mode::Speedrun);
    BHopController& b = w.spawn();
    engine::GameObject& wall = w.box({0, 0, 50}, {1, 1, 1});
    b.speed = c.speed;
    b.toucheReset = c.armed;
    engine::ControllerHit hit;
    hit.other = &wall;
    hit.normal = glm::normalize(vec3(0.0f, c.normalY, -1.0f + std::fabs(c.normalY)));
    hit.normal.y = c.normalY;
    b.onControllerColliderHit(hit);
    EXPECT_FLOAT_EQ(b.speed, c.expectSpeed);
    EXPECT_EQ(b.toucheReset, c.expectArmed);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SpeedrunContact,
    ::testing::Values(ContactCase{"WallAt20", 20, true, 0.0f, 16, false},
                      ContactCase{"SecondWallBeforeGround", 16, false, 0.0f, 16, false},
                      ContactCase{"WallAt4_5GivesDefSpeed", 4.5f, true, 0.0f, 4, true},
                      ContactCase{"FloorLikeAtQuarter", 20, true, 0.25f, 20, true},
                      ContactCase{"JustBelowQuarterIsAWall", 20, true, 0.2499f, 16, false},
                      ContactCase{"Ceiling", 10, true, -1.0f, 8, false}),
    [](const auto& p) { return std::string(p.param.name); });

struct CheckCase {
    const char* name;
    float lastCheck;
    float speed;
    float expectSpeed;
    float expectBonus;
};

class SpeedChecks : public ::testing::TestWithParam<CheckCase> {};

TEST_P(SpeedChecks, RunEveryPhysicsStep) {
    const CheckCase& c = GetParam();
    RunWorld w(Mode::Speedrun, "none");
    BHopController& b = w.spawn();
    b.lastChSpeed = c.lastCheck;
    b.hackTimer = 0.0f;
    b.speed = c.speed;
    w.frames(12);  // 0.2 s: at least one check
    EXPECT_FLOAT_EQ(b.speed, c.expectSpeed);
    EXPECT_FLOAT_EQ(b.bonusSpeed, c.expectBonus);
}

INSTANTIATE_TEST_SUITE_P(Cases, SpeedChecks,
                         ::testing::Values(CheckCase{"JumpOfExactlyTenStays", 4, 14, 14, 0.3f},
                                           CheckCase{"JumpOfTenAndAHalfResets", 4, 14.5f, 4, 1},
                                           CheckCase{"GainStaysOneAtTen", 10, 10, 10, 1},
                                           CheckCase{"GainSlowsJustAboveTen", 10, 10.01f, 10.01f, 0.3f}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(Teleport, MovesOnTheNextFrameNotDuringTheMove) {
    RunWorld w(Mode::Classic);
    engine::GameObject& dest = w.engine.createObject("dest");
    dest.transform().setPositionAndRotation({50, 1.08f, 50}, engine::fromEuler(0, 90, 0));
    engine::GameObject& tp = w.box({0, 1, 1.0f}, {4, 2, 0.2f}, "Teleport");
    tp.addComponent<tpHandler>().dest_point = &dest;
    w.spawn();
    ASSERT_TRUE(w.runUntil([&] { return w.bhop->isTeleport; }, 30));
    EXPECT_LT(w.pos().z, 1.0f);  // still in front of the teleporter
    w.frames(1);
    EXPECT_FALSE(w.bhop->isTeleport);
    EXPECT_NEAR(w.pos().x, 50.0f, 0.5f);
    EXPECT_NEAR(w.pos().z, 50.0f, 0.5f);
    EXPECT_NEAR(engine::yawOf(w.player().transform().rotation()), 90.0f, 0.01f);
}

TEST(Contacts, DeadlyAndFinishCallTheLifecycleOnce) {
    struct Counting : BHopController {
        int dead = 0, finish = 0;
        void Dead() override { ++dead; BHopController::Dead(); }
        void Finish() override { ++finish; BHopController::Finish(); }
    };
    RunWorld w(Mode::Classic);
    engine::GameObject& deadly = w.box({0, 0, 80}, {1, 1, 1}, "Deadly");
    engine::GameObject& finish = w.box({0, 0, 90}, {1, 1, 1}, "Finish");
    engine::GameObject& me = w.engine.createObject("me");
    Counting& c = me.addComponent<Counting>();
    c.isLocal = true;
    engine::ControllerHit hit;
    hit.normal = {0, 0, -1};
    for (int i = 0; i < 2; ++i) {
        hit.other = &deadly;
        c.onControllerColliderHit(hit);
        hit.other = &finish;
        c.onControllerColliderHit(hit);
    }
    EXPECT_EQ(c.dead, 1);
    EXPECT_EQ(c.finish, 1);
    c.isLocal = false;
    Globals::Dead = false;
    hit.other = &deadly;
    c.onControllerColliderHit(hit);
    EXPECT_EQ(c.dead, 1);  // other players' controllers do nothing
}

TEST(Schemes, WithNeitherSchemeThereIsNoJumpAndTheFallGoesOn) {
    RunWorld w(Mode::Classic, "none");
    w.spawn();
    const float y0 = w.pos().y;
    float top = y0;
    for (int i = 0; i < 90; ++i) {
        w.frames(1);
        top = std::max(top, w.pos().y);
    }
    EXPECT_NEAR(top, y0, 0.01f);
    EXPECT_LT(w.bhop->velocity.y, -15.0f * 1.4f);
    EXPECT_TRUE(w.cc().isGrounded());
}

TEST(Schemes, JoystickJumpsOnlyWhileTheJumpButtonIsHeld) {
    RunWorld w(Mode::Classic, "joystick");
    w.spawn();
    w.frames(30);
    EXPECT_LT(w.pos().y, 1.2f);
    w.bhop->joystickJump();
    w.frames(10);
    EXPECT_GT(w.pos().y, 1.5f);
}

// A ramp tilted 45 degrees about z: its slope faces -x and runs along z.
struct SurfWorld : RunWorld {
    SurfWorld() : RunWorld(Mode::Surf, "buttons", false) {
        box({0, -30, 0}, {400, 1, 400});  // the floor far below
        box({0, -8, 10}, {16, 16, 20}, "SurfPlanka", {0, 0, 45});
        spawn({-3, 2.5f, 2}, 0);
        bhop->speed = 8.0f;
        bhop->lastChSpeed = 8.0f;
    }
    physics::Rigidbody& body() { return *player().getComponent<physics::Rigidbody>(); }
};

TEST(Surf, TouchingARampHandsTheBodyToFreeBodyMotion) {
    SurfWorld w;
    ASSERT_TRUE(w.runUntil([&] { return w.bhop->issurfing; }, 60));
    EXPECT_FALSE(w.cc().enabled());
    EXPECT_FALSE(w.body().isKinematic());
    EXPECT_TRUE(w.body().useGravity());
    EXPECT_TRUE(w.body().freezeRotation());
    EXPECT_FLOAT_EQ(w.bhop->syrfstartspeed, 8.0f);
    w.frames(5);
    EXPECT_FLOAT_EQ(w.physics.gravity().y, -20.0f);
    EXPECT_FALSE(w.bhop->flying);
    // No button held: the ramp gains nothing and the speed stays at entry.
    EXPECT_FLOAT_EQ(w.bhop->surfspeed, 0.0f);
    EXPECT_NEAR(w.bhop->speed, 8.0f, 1e-4f);
    EXPECT_GT(w.body().velocity().z, 7.0f);
}

TEST(Surf, HoldingAButtonWhileDescendingGainsOnTheRealRamp) {
    SurfWorld w;
    ASSERT_TRUE(w.runUntil([&] { return w.bhop->issurfing; }, 60));
    w.frames(3);
    w.bhop->surfcoef = 2.0f;
    w.pressRight();
    w.bhop->rightStrafeOff();  // counted, but no turn
    const float before = w.bhop->surfspeed;
    w.frames(30);  // 0.5 s sliding down the ramp
    ASSERT_TRUE(w.bhop->issurfing);
    ASSERT_FALSE(w.bhop->flying);
    EXPECT_GT(w.bhop->surfspeed - before, 0.3f);
    EXPECT_LE(w.bhop->surfspeed - before, 2.0f * 1.0f * 0.52f);
    EXPECT_GT(w.bhop->speed, 8.0f);
}

struct RampStepCase {
    const char* name;
    int buttons;
    float lastY, contactY;
    float expectGain;  // per step of 0.02 s, surfcoef 2, bonusSpeed 1
};

class RampStep : public ::testing::TestWithParam<RampStepCase> {};

TEST_P(RampStep, GainsByDirectionOnlyWhileAButtonIsHeld) {
    const RampStepCase& c = GetParam();
    SurfWorld w;
    ASSERT_TRUE(w.runUntil([&] { return w.bhop->issurfing; }, 60));
    BHopController& b = *w.bhop;
    b.surfcoef = 2.0f;
    b.bonusSpeed = 1.0f;
    b.touches = c.buttons;
    b.lastpoint = {0, c.lastY, 0};
    b.flying = true;
    const float before = b.surfspeed;
    engine::Collision touch;
    touch.other = &w.player();
    touch.contacts.push_back({{1, c.contactY, 2}, {0, 1, 0}});
    touch.contacts.push_back({{9, 9, 9}, {0, 1, 0}});
    struct InStep : engine::Component {
        std::function<void()> fn;
        void fixedUpdate() override { if (fn) { fn(); fn = nullptr; } }
    };
    auto& step = w.player().addComponent<InStep>();
    step.fn = [&] { b.onCollisionStay(touch); };
    w.engine.runFrame(0.02);
    EXPECT_NEAR(b.surfspeed - before, c.expectGain, 1e-5f);
    EXPECT_FLOAT_EQ(b.lastpoint.y, c.contactY);  // the first contact point
}

INSTANTIATE_TEST_SUITE_P(Cases, RampStep,
                         ::testing::Values(RampStepCase{"Descending", 1, 3.0f, 2.5f, 2.0f * 0.02f},
                                           RampStepCase{"Climbing", 2, 2.5f, 3.0f, -1.0f * 0.02f},
                                           RampStepCase{"Level", 1, 3.0f, 3.0f, 0.0f},
                                           RampStepCase{"NoButtonHeld", 0, 3.0f, 2.5f, 0.0f}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(Surf, LeavingTheRampFliesAndTheFloorEndsItWithAJump) {
    SurfWorld w;
    ASSERT_TRUE(w.runUntil([&] { return w.bhop->issurfing; }, 60));
    ASSERT_TRUE(w.runUntil([&] { return w.bhop->flying; }, 300));  // off the ramp's far end
    EXPECT_TRUE(w.bhop->issurfing);
    EXPECT_FLOAT_EQ(w.bhop->surfspeed, 0.0f);
    ASSERT_TRUE(w.runUntil([&] { return !w.bhop->issurfing; }, 300));  // the floor
    EXPECT_FALSE(w.bhop->flying);
    EXPECT_TRUE(w.cc().enabled());
    EXPECT_TRUE(w.body().isKinematic());
    EXPECT_GT(w.bhop->velocity.y, 4.0f);  // the small jump off the ramp
    // The ramp's world gravity stays; the controller does not use it.
    EXPECT_FLOAT_EQ(w.physics.gravity().y, -12.0f);
}
