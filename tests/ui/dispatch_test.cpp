/*
 * Sends hand-made touches through PointerDispatcher and checks which widget receives them. A Down
 * picks the topmost widget under the point and captures it for that touch id; Move and Up then go
 * to the captured widget, and Up frees it. Button events are logged by name in calls, so a test
 * can compare both recipient and order. Points lie in a 1920 x 1080 space with y growing
 * downwards, which puts the screen centre at {960, 540}.
 */
#include "platform/engine/Engine.h"
#include "platform/ui/PointerDispatcher.h"
#include "platform/ui/WidgetFactory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace engine;
using namespace ui;

namespace {

// Members initialise in declaration order, so e must stay ahead of pointer and canvas, which are
// both built from it.
struct Hud : ::testing::Test {
    Engine e;
    PointerDispatcher pointer{e};
    std::vector<std::string> calls;
    GameObject& canvas = makeCanvas(e, "gameCanvas");

    // The listeners copy name because they run long after this call has returned.
    Button& button(const std::string& name, GameObject& parent, Placement at) {
        Button& b = *makeButton(e, name, parent, at, name).getComponent<Button>();
        b.onClick.addListener([this, name] { calls.push_back(name + ".click"); });
        b.onPointerDown.addListener([this, name] { calls.push_back(name + ".down"); });
        b.onPointerUp.addListener([this, name] { calls.push_back(name + ".up"); });
        return b;
    }
};

// Covers x 40 to 340 and y 740 to 1040, since the anchor {0, 1} is the bottom left corner.
const Placement kLeft = Placement::at({0, 1}, {40, -40}, {300, 300});
const Placement kCentre = Placement::at({0.5f, 0.5f}, {0, 0}, {400, 160});

}  // namespace

TEST_F(Hud, PressReleaseAndClickGoToTheWidgetUnderTheTouch) {
    button("left", canvas, kLeft);
    Selectable* hit = pointer.dispatch(1, {100, 1000}, PointerPhase::Down);
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->gameObject().name(), "left");
    pointer.dispatch(1, {120, 990}, PointerPhase::Up);
    // On release the widget gets its up event before the click.
    EXPECT_EQ(calls, (std::vector<std::string>{"left.down", "left.up", "left.click"}));
    EXPECT_EQ(pointer.dispatch(2, {1000, 100}, PointerPhase::Down), nullptr);  // empty screen
}

TEST_F(Hud, ReleaseReachesThePressedWidgetWhereverTheFingerEnds) {
    button("left", canvas, kLeft);
    button("right", canvas, Placement::at({1, 1}, {-40, -40}, {300, 300}));
    pointer.dispatch(1, {100, 1000}, PointerPhase::Down);  // hold left
    pointer.dispatch(2, {1800, 1000}, PointerPhase::Down); // hold right with a second finger
    pointer.dispatch(1, {1800, 1000}, PointerPhase::Up);   // first finger slid onto the right button
    // A click needs the release to land on the pressed widget. Touch 1 ends over right, so left
    // gets only its up event, and right, still held by touch 2, gets nothing.
    EXPECT_EQ(calls, (std::vector<std::string>{"left.down", "right.down", "left.up"}));  // no click
    EXPECT_EQ(pointer.capturedCount(), 1u);
    pointer.dispatch(2, {1800, 1000}, PointerPhase::Up);
    EXPECT_EQ(calls.back(), "right.click");
    EXPECT_EQ(pointer.dispatch(1, {0, 0}, PointerPhase::Up), nullptr);  // already released
}

TEST_F(Hud, TopmostActiveInteractableWidgetWins) {
    Button& under = button("under", canvas, kCentre);
    GameObject& screen = makePanel(e, "deadScreen", canvas, Placement::fill());
    Button& resp = button("respButton", screen, kCentre);

    struct Case {
        std::string what;
        std::function<void()> setup;
        std::string expected;  // empty: nothing handles it
    };
    // The setups add up, as none is undone: by the last case respButton is non-interactable, its
    // screen is hidden and under is disabled. Reordering the rows changes the expected names.
    std::vector<Case> cases = {
        {"modal screen on top", [] {}, "respButton"},
        {"non-interactable button, backdrop still blocks", [&] { resp.interactable = false; }, ""},
        {"screen hidden", [&] { screen.setActive(false); }, "under"},
        {"under disabled", [&] { under.setEnabled(false); }, ""},
    };
    for (auto& c : cases) {
        c.setup();
        Selectable* hit = pointer.hitTest({960, 540});
        EXPECT_EQ(hit ? hit->gameObject().name() : "", c.expected) << c.what;
    }

    // A canvas with a higher sort order lies over one created later.
    under.setEnabled(true);
    // With under enabled again, three buttons cover the centre point, and sort order 5 decides
    // between them.
    GameObject& overlay = makeCanvas(e, "overlay", 5);
    button("overlayButton", overlay, kCentre);
    GameObject& late = makeCanvas(e, "late", 0);
    button("lateButton", late, kCentre);
    EXPECT_EQ(pointer.hitTest({960, 540})->gameObject().name(), "overlayButton");
}

TEST_F(Hud, LabelTouchReachesItsButtonAndFiltersHideElements) {
    Button& b = button("jump", canvas, kCentre);
    // Makes the label a target of its own, lying over the button; a hit on it must still resolve
    // to the button.
    b.gameObject().findChild("Text")->getComponent<Text>()->raycastTarget = true;
    EXPECT_EQ(pointer.hitTest({960, 540}), &b);

    struct Off : RaycastFilter {
        bool acceptsPointer() const override { return false; }
    };
    // Button and label each get a filter, so neither can take the touch.
    b.gameObject().addComponent<Off>();
    b.gameObject().findChild("Text")->addComponent<Off>();
    EXPECT_EQ(pointer.hitTest({960, 540}), nullptr);
}

TEST_F(Hud, SliderFollowsItsCapturedTouch) {
    GameObject& o = makeSlider(e, "gravity", canvas, Placement::at({0, 0}, {100, 100}, {400, 40}), 0, 20, 15, "");
    auto& s = *o.getComponent<Slider>();
    pointer.dispatch(3, {200, 120}, PointerPhase::Down);
    // The track runs from x = 100 to 500, so x = 200 is a quarter of the way: 0.25 * 20 = 5.
    EXPECT_FLOAT_EQ(s.value(), 5.0f);
    pointer.dispatch(3, {2000, 900}, PointerPhase::Move);  // far past the end
    EXPECT_FLOAT_EQ(s.value(), 20.0f);
    pointer.dispatch(3, {2000, 900}, PointerPhase::Up);
    // If the touch were still captured, x = 300 would set the value to 10.
    pointer.dispatch(3, {300, 900}, PointerPhase::Move);  // no longer captured
    EXPECT_FLOAT_EQ(s.value(), 20.0f);
}

TEST_F(Hud, DestroyedWidgetDropsItsCapture) {
    Button& b = button("pause", canvas, kCentre);
    pointer.dispatch(1, {960, 540}, PointerPhase::Down);
    // b must not be used from here on. The capture has to go with the widget, or the later Up
    // would reach a destroyed object.
    e.destroy(b.gameObject());
    e.runFrame(1.0 / 60);
    EXPECT_EQ(pointer.dispatch(1, {960, 540}, PointerPhase::Up), nullptr);
    EXPECT_EQ(pointer.capturedCount(), 0u);
}
