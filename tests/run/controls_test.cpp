// Steering and camera through the real handlers and the real input path.
#include "RunFixture.h"

#include "core/PrefKeys.h"
#include "platform/engine/Math.h"
#include "platform/prefs/PreferenceStore.h"
#include "run/controls/MouseSensitivity.h"

#include <limits>
#include <map>

using namespace runtest;

namespace {
// Heading in degrees, negative to the left, as the turn checks below expect.
float yaw(RunWorld& w) { return engine::yawOf(w.player().transform().rotation()); }

// Position and movement are in pixels, and a positive dy is a swipe upwards. The default id makes
// every such touch the same single finger.
input::Touch moved(float x, float y, float dx, float dy, int id = 1) {
    return {id, input::TouchPhase::Moved, {x, y}, {dx, dy}};
}

// Cells are keyed by key, hash and column, so "JoySens#0" is column 0 of JoySens. An absent cell
// reads as an empty string, just like a blank one.
struct FakeConfig : remote::ConfigLookup {
    std::map<std::string, std::string> values;
    std::string GetValueByKey(const std::string& key, int column) override {
        auto it = values.find(key + "#" + std::to_string(column));
        return it == values.end() ? std::string() : it->second;
    }
};

// Plays both ends of the slider: the handler reads v through value(), and the text it writes back
// is kept in label.
struct SliderStub : run::TuningSlider {
    float v = 0.0f;
    std::string label;
    float value() const override { return v; }
    void setLabel(const std::string& text) override { label = text; }
};
}  // namespace

// Yaw moves at 60 * 3 degrees per second. Six frames of left give -18, twelve of right add 36 and
// reach 18, and six more of the left button, still held, return it to 0.
TEST(Buttons, LastPressedWinsWhileBothAreHeldAndReleaseFallsBack) {
    RunWorld w(Mode::Classic, "buttons", false);  // in the air: no landing noise
    w.spawn({0, 50, 0});
    w.pressLeft();
    w.frames(6);
    EXPECT_NEAR(yaw(w), -60.0f * 3 * 6 / 60, 0.01f);
    w.pressRight();
    EXPECT_EQ(w.bhop->touches, 2);
    EXPECT_EQ(w.bhop->lastTouchId, 2);
    w.frames(12);
    EXPECT_NEAR(yaw(w), -18.0f + 36.0f, 0.01f);
    // A release takes two calls here: one for the count of held buttons, one for the direction of
    // the button let go.
    w.bhop->DropTouch();
    w.bhop->rightStrafeOff();
    w.frames(6);
    EXPECT_NEAR(yaw(w), 0.0f, 0.01f);
}

// The extra drop comes first because a count of -1 would turn the three presses below into two.
// With three counted there is neither a turn nor a gain in speed.
TEST(Buttons, CountsNeverGoBelowZeroAndThreeButtonsDoNothing) {
    RunWorld w(Mode::Speedrun, "buttons", false);
    w.spawn({0, 50, 0});
    w.bhop->DropTouch();
    EXPECT_EQ(w.bhop->touches, 0);
    for (int i = 0; i < 3; ++i) w.pressRight();
    const float speed = w.bhop->speed;
    w.frames(10);
    EXPECT_NEAR(yaw(w), 0.0f, 1e-4f);
    EXPECT_FLOAT_EQ(w.bhop->speed, speed);
    EXPECT_FALSE(w.bhop->turnActiveLastFrame());
}

// The gain depends on the count of held buttons, not on the player really rotating. Thirty frames
// are half a second, so the speed goes from 4 to 4.5 while the yaw stays at 0.
TEST(Buttons, OneButtonCountedIsATurnEvenWithoutADirection) {
    RunWorld w(Mode::Speedrun, "buttons", false);
    w.spawn({0, 50, 0});
    w.bhop->lastChSpeed = w.bhop->speed;
    w.bhop->AddTouch();
    w.frames(30);
    EXPECT_NEAR(yaw(w), 0.0f, 1e-4f);
    EXPECT_NEAR(w.bhop->speed, 4.0f + 0.5f, 0.02f);  // 1 per second of turning
}

// One touch and the state expected one physics step later. Pitch starts at startPitch; rotQ is 1
// unless an outward swipe raises it.
struct SwipeCase {
    const char* name;
    bool speedrun;
    float startPitch;
    input::Touch touch;
    float expectPitch;
    float expectRotQ;
};

class Swipe : public ::testing::TestWithParam<SwipeCase> {};

// One frame of 0.02 s is exactly one physics step, so a moved touch is seen once.
TEST_P(Swipe, TiltsTheCameraAndRaisesTheTurnRate) {
    const SwipeCase& c = GetParam();
    RunWorld w(c.speedrun ? Mode::Speedrun : Mode::Classic, "buttons", false);
    w.spawn({0, 50, 0});
    w.bhop->baseAngle = c.startPitch;
    w.input.setTouch(c.touch);
    w.engine.runFrame(0.02);
    EXPECT_NEAR(w.bhop->baseAngle, c.expectPitch, 1e-4f);
    EXPECT_NEAR(w.bhop->rotQ, c.expectRotQ, 1e-4f);
    // The pitch must reach the camera and not just the field. Two unit quaternions with a dot
    // product of 1 are the same rotation.
    const engine::quat cam = w.bhop->main_cam->transform().localRotation();
    EXPECT_NEAR(glm::dot(cam, engine::fromEuler(c.expectPitch, 0, 0)), 1.0f, 1e-4f);
}

// Tilt is one degree per 15 pixels, but 15 pixels alone are still ignored; 30 pixels up take 30 to
// 28, as a positive pitch looks down. A swipe of -300 from 89 would give 109 and is held at 90.
// For rotQ, 100 pixels outward add 0.2 and 50 add 0.1, in speedrun only; outward is left on the
// left side and right on the right side.
INSTANTIATE_TEST_SUITE_P(
    Cases, Swipe,
    ::testing::Values(SwipeCase{"FifteenPixelsDoNothing", false, 30, moved(960, 500, 0, 15), 30, 1},
                      SwipeCase{"ThirtyUpLooksUpByTwo", false, 30, moved(960, 500, 0, 30), 28, 1},
                      SwipeCase{"ThirtyDownLooksDownByTwo", false, 30, moved(960, 500, 0, -30), 32, 1},
                      SwipeCase{"StopsAtNinety", false, 89, moved(960, 500, 0, -300), 90, 1},
                      SwipeCase{"StopsAtMinusNinety", false, -89, moved(960, 500, 0, 300), -90, 1},
                      SwipeCase{"OutsideTheMiddleNoTilt", false, 30, moved(700, 500, 0, 60), 30, 1},
                      SwipeCase{"SpeedrunLeftOutwardRaisesRotQ", true, 30, moved(100, 200, -100, 0), 30, 1.2f},
                      SwipeCase{"SpeedrunRightOutwardRaisesRotQ", true, 30, moved(1800, 200, 50, 0), 30, 1.1f},
                      SwipeCase{"SpeedrunInwardKeepsRotQ", true, 30, moved(100, 200, 100, 0), 30, 1},
                      SwipeCase{"ClassicOutwardKeepsRotQ", false, 30, moved(100, 200, -100, 0), 30, 1}),
    [](const auto& p) { return std::string(p.param.name); });

// The raised rate belongs to the finger: it lasts while the finger rests and is dropped when it
// lifts or a second one joins.
TEST(Swipe, RotQSpeedsButtonTurnsUntilTheFingerLifts) {
    RunWorld w(Mode::Speedrun, "buttons", false);
    w.spawn({0, 50, 0});
    w.pressLeft();
    w.input.setTouch(moved(100, 200, -100, 0));
    w.engine.runFrame(0.02);  // rotQ 1.2, then this frame's turn
    // The swipe is handled before the turn of the same frame, so this first turn is already 60 * 3
    // * 1.2 * 0.02 = 4.32 degrees.
    EXPECT_NEAR(yaw(w), -60.0f * 3 * 1.2f * 0.02f, 1e-3f);
    w.engine.runFrame(0.02);  // the finger rests: still 1.2
    EXPECT_NEAR(w.bhop->rotQ, 1.2f, 1e-5f);
    w.input.setTouch({1, input::TouchPhase::Ended, {100, 200}, {0, 0}});
    w.engine.runFrame(0.02);
    EXPECT_FLOAT_EQ(w.bhop->rotQ, 1.0f);
    w.input.setTouch({1, input::TouchPhase::Began, {100, 200}, {0, 0}});
    // The same movement that raised rotQ to 1.2 above, now with another finger down, so only the
    // number of fingers can explain the different result.
    w.input.setTouch({2, input::TouchPhase::Moved, {100, 200}, {-100, 0}});
    w.engine.runFrame(0.02);
    EXPECT_FLOAT_EQ(w.bhop->rotQ, 1.0f);  // two fingers: back to 1
}

// A full axis for thirty frames, half a second, turns 60 * 3 * 0.5 = 90 degrees. The turn flag
// follows the axis and clears within one frame of it returning to 0.
TEST(Joystick, TurnsAtSixtyTimesSensitivityAndIgnoresRotQ) {
    RunWorld w(Mode::Classic, "joystick", false);
    w.spawn({0, 50, 0});
    w.bhop->rotQ = 5.0f;
    w.input.setAxis("Horizontal", 1.0f);
    w.frames(30);
    EXPECT_NEAR(yaw(w), 60.0f * 3 * 0.5f, 0.01f);
    EXPECT_TRUE(w.bhop->turnActiveLastFrame());
    w.input.setAxis("Horizontal", 0.0f);
    w.frames(1);
    EXPECT_FALSE(w.bhop->turnActiveLastFrame());
}

TEST(Joystick, GainUsesJoySensAndAMissingOrBadValueMeansOne) {
    RunWorld w(Mode::Speedrun, "joystick", false);
    BHopController& b = w.spawn({0, 50, 0});
    FakeConfig config;
    EXPECT_FLOAT_EQ(b.joySensFactor(), 1.0f);  // no reader bound
    b.excelpars = &config;
    // A value counts only if the whole text is a finite number: "1.5x" is not cut down to 1.5, and
    // "nan" is refused although parsers accept it. Spaces around a number are allowed, as the next
    // value shows.
    for (const char* bad : {"", "abc", "1.5x", "nan"}) {
        config.values["JoySens#0"] = bad;
        EXPECT_FLOAT_EQ(b.joySensFactor(), 1.0f) << bad;
    }
    config.values["JoySens#0"] = " 2.5 ";
    EXPECT_FLOAT_EQ(b.joySensFactor(), 2.5f);
    b.lastChSpeed = b.speed = 4.0f;
    w.input.setAxis("Horizontal", -0.5f);
    w.frames(30);
    // The gain is 1 per second times half a second times 2.5, giving 5.25. The axis at -0.5 does
    // not scale it: half a deflection earns as much as a full one, and the sign does not matter.
    EXPECT_NEAR(b.speed, 4.0f + 1.0f * 0.5f * 2.5f, 0.02f);
}

// The player is built by hand so that the panels can be bound before setupControls() switches
// them. Each panel starts in the opposite state to the one expected, so both changes are seen.
TEST(SetUp, JoystickWinsWhenBothSchemesAreStoredAndPanelsFollow) {
    RunWorld w(Mode::Classic, "buttons", false);
    prefs::store().setInt("useJoystick", 1);
    engine::GameObject& buttons = w.engine.createObject("buttons");
    engine::GameObject& stick = w.engine.createObject("stick");
    stick.setActive(false);
    run::PlayerRigOptions o;
    BHopController& b = run::buildPlayer(w.engine, o);
    b.useButtons_panel = &buttons;
    b.useJoystick_panel = &stick;
    b.setupControls();
    EXPECT_TRUE(b.useJoystick);
    EXPECT_FALSE(b.useButtons);
    EXPECT_FALSE(buttons.activeSelf());
    EXPECT_TRUE(stick.activeSelf());
    EXPECT_TRUE(input::get().multiTouchEnabled());
}

// Calibration takes the current attitude as the neutral one and puts the pitch at 30, whatever it
// was before. With useSlide on, the pitch of 50 is left alone.
TEST(Gyro, ResetCalibratesOnlyWithSwipeLookOff) {
    RunWorld w(Mode::Classic, "buttons", false);
    prefs::store().setInt("useGyro", 1);
    prefs::store().setInt("useSwipe", 0);
    const engine::quat attitude = engine::fromEuler(10, 20, 5);
    w.input.setAttitude(attitude);
    BHopController& b = w.spawn({0, 50, 0});
    w.frames(1);  // the poll brings the attitude
    b.baseAngle = 50.0f;
    b.rotQ = 3.0f;
    b.resetGyro();
    EXPECT_FLOAT_EQ(b.rotQ, 1.0f);
    EXPECT_FLOAT_EQ(b.baseAngle, 30.0f);
    w.frames(1);
    // Unchanged attitude: the camera keeps the calibrated pitch.
    const engine::quat cam = b.main_cam->transform().localRotation();
    // The absolute value is needed because a quaternion and its negative are the same rotation.
    EXPECT_NEAR(std::fabs(glm::dot(glm::normalize(cam), engine::fromEuler(30, 0, 0))), 1.0f, 1e-4f);
    b.useSlide = true;
    b.baseAngle = 50.0f;
    b.resetGyro();
    EXPECT_FLOAT_EQ(b.baseAngle, 50.0f);
}

struct LabelCase {
    const char* name;
    int slider;  // 0 surfcoef, 1 gravity, 2 sensitivity
    float value;
    const char* label;
};

class Labels : public ::testing::TestWithParam<LabelCase> {};

// Rounding is for the label alone: 12.34 is shown as 12.3 but stored unrounded.
TEST_P(Labels, StoreTheValueAndWriteTheLabel) {
    const LabelCase& c = GetParam();
    RunWorld w(Mode::Classic);
    BHopController& b = w.spawn();
    SliderStub s;
    s.v = c.value;
    if (c.slider == 0) b.SetSurfcoef(s);
    if (c.slider == 1) b.SetGravity(s);
    if (c.slider == 2) b.SetSensivity(s);
    EXPECT_EQ(s.label, c.label);
    const float stored = c.slider == 0 ? b.surfcoef : c.slider == 1 ? b.gravity : b.sensitivity;
    EXPECT_FLOAT_EQ(stored, c.value);
}

// The surf coefficient shows up to two decimals and the other two sliders one. Trailing zeros are
// dropped, so 12.0 reads "12".
INSTANTIATE_TEST_SUITE_P(Cases, Labels,
                         ::testing::Values(LabelCase{"GravityWhole", 1, 12.0f, "Gravity: 12"},
                                           LabelCase{"GravityHalf", 1, 12.5f, "Gravity: 12.5"},
                                           LabelCase{"GravityRounds", 1, 12.34f, "Gravity: 12.3"},
                                           LabelCase{"SurfCoefTwoDecimals", 0, 1.337f, "SurfCoef: 1.34"},
                                           LabelCase{"SurfCoefOne", 0, 1.0f, "SurfCoef: 1"},
                                           LabelCase{"Sensivity", 2, 4.06f, "Sensivity: 4.1"}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(MouseSensitivity, TheSettingsHandlerStoresTheClampedValueAndTheWindowReadsIt) {
    prefs::installStore(prefs::PreferenceStore::open(""));
    EXPECT_EQ(run::controls::storedMouseSensitivity(), run::controls::kMouseSensitivityDefault);  // first run
    struct Case {
        float asked, stored;
    };
    // Values out of range go to the nearer limit, but infinity is no usable number and gives the
    // default, not the maximum.
    for (const Case c : {Case{2.5f, 2.5f}, Case{0.0f, run::controls::kMouseSensitivityMin},
                         Case{80.0f, run::controls::kMouseSensitivityMax},
                         Case{std::numeric_limits<float>::infinity(), run::controls::kMouseSensitivityDefault}}) {
        EXPECT_EQ(run::controls::setMouseSensitivity(c.asked), c.stored) << c.asked;
        EXPECT_EQ(prefs::store().getFloat(core::keys::kMouseSensitivity), c.stored);
        EXPECT_EQ(run::controls::storedMouseSensitivity(), c.stored);
    }
    prefs::store().setFloat(core::keys::kMouseSensitivity, -7.0f);  // a hand-edited store
    // Reading clamps as well as writing, so a value that never passed through the setter still
    // comes out in range.
    EXPECT_EQ(run::controls::storedMouseSensitivity(), run::controls::kMouseSensitivityMin);
    // Replaces the store that holds -7, so that later tests do not read it.
    prefs::installStore(prefs::PreferenceStore::open(""));
}
