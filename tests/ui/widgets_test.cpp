/*
 * Exercises widgets and layout directly through their setters and getters, without running a frame
 * or sending a touch. Values out of range are pulled to the nearest allowed one rather than
 * refused, and change listeners fire only when the stored value really changes. The last test
 * covers the mapping between the 1920 x 1080 reference space and a window of another size.
 */
#include "platform/engine/Engine.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/InputField.h"
#include "platform/ui/ReferenceScaler.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/WidgetFactory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace engine;
using namespace ui;

TEST(Rects, ChildrenArePlacedInsideTheirParents) {
    Engine e;
    GameObject& canvas = makeCanvas(e, "c");
    // 400 x 200 box whose top-right corner sits 10 units in from the screen's.
    GameObject& box = makeRect(e, "box", canvas, Placement::at({1.0f, 0.0f}, {-10.0f, 10.0f}, {400.0f, 200.0f}));
    // The anchor also picks the point of the box that is pinned: x = 1920 - 10 - 400 = 1510, y = 0
    // + 10.
    EXPECT_EQ(screenRectOf(box), (Rect{1510.0f, 10.0f, 400.0f, 200.0f}));

    GameObject& inner = makeRect(e, "inner", box, Placement::fill(20.0f));
    // The margin applies on all four sides, so the width is 400 - 2 * 20 = 360 and the height 200
    // - 40 = 160.
    EXPECT_EQ(screenRectOf(inner), (Rect{1530.0f, 30.0f, 360.0f, 160.0f}));
    GameObject& centred = makeRect(e, "centred", inner, Placement::at({0.5f, 0.5f}, {0.0f, 0.0f}, {100.0f, 60.0f}));
    EXPECT_EQ(screenRectOf(centred).center(), screenRectOf(inner).center());

    // Shared edges belong to one rectangle only.
    Rect left{0, 0, 100, 100}, right{100, 0, 100, 100};
    EXPECT_TRUE(left.contains({99.9f, 50}));
    // The low edge is inside and the high edge outside, so x = 100 falls in right alone.
    EXPECT_FALSE(left.contains({100, 50}));
    EXPECT_TRUE(right.contains({100, 50}));
    EXPECT_FALSE(left.overlaps(right));
}

TEST(Widgets, SliderClampsRoundsAndNotifiesOnlyOnChange) {
    Engine e;
    GameObject& canvas = makeCanvas(e, "c");
    GameObject& o = makeSlider(e, "s", canvas, Placement::at({0, 0}, {100, 100}, {200, 40}), 1.0f, 5.0f, 2.0f, "Gravity: 2");
    Slider& s = *o.getComponent<Slider>();
    std::vector<float> seen;
    s.onValueChanged.addListener([&](float v) { seen.push_back(v); });

    struct Case {
        float input;
        float expected;
    };
    // The cases share one slider, so order matters: NaN is ignored and leaves the 3.5 set just
    // before it, while infinity clamps to the maximum.
    for (Case c : {Case{9.0f, 5.0f}, Case{-3.0f, 1.0f}, Case{-7.0f, 1.0f}, Case{3.5f, 3.5f},
                   Case{std::numeric_limits<float>::quiet_NaN(), 3.5f},
                   Case{std::numeric_limits<float>::infinity(), 5.0f}}) {
        s.setValue(c.input);
        EXPECT_EQ(s.value(), c.expected) << "input " << c.input;
    }
    EXPECT_EQ(seen, (std::vector<float>{5.0f, 1.0f, 3.5f, 5.0f}));  // no repeat for the second -7 -> 1

    s.setWholeNumbers(true);
    s.setValue(2.4f);
    EXPECT_EQ(s.value(), 2.0f);
    // The bounds are put in order as 4 to 10, and the current value 2 is then raised to 4.
    s.setRange(10.0f, 4.0f);  // swapped
    EXPECT_EQ(s.minValue(), 4.0f);
    EXPECT_EQ(s.value(), 4.0f);
    ASSERT_NE(s.label(), nullptr);
    // The label keeps the text it was created with, although the value is now 4.
    EXPECT_EQ(s.label()->text, "Gravity: 2");
}

TEST(Widgets, ToggleDropdownAndInputField) {
    Engine e;
    GameObject& o = e.createObject("w");
    auto& t = o.addComponent<Toggle>();
    int toggles = 0;
    t.onValueChanged.addListener([&](bool) { ++toggles; });
    t.click();
    t.setIsOn(true);  // already on
    EXPECT_TRUE(t.isOn());
    // Only the click counts; setting the state it already has does not notify.
    EXPECT_EQ(toggles, 1);
    t.interactable = false;
    t.click();
    EXPECT_TRUE(t.isOn());

    auto& d = o.addComponent<Dropdown>();
    d.setOptions({"Low", "Medium", "High"});
    // Index 7 clamps to the last option, 2.
    d.setValue(7);
    EXPECT_EQ(d.captionText(), "High");
    // A shorter list clamps the selection again, from 2 to 0.
    d.setOptions({"Only"});
    EXPECT_EQ(d.value(), 0);

    auto& f = o.addComponent<InputField>();
    f.characterLimit = 3;
    f.setText("h\xC3\xA9llo");  // "héllo": é is two bytes, one character
    // The limit counts characters, so three of them take four bytes and the é is not cut in half.
    EXPECT_EQ(f.text(), "h\xC3\xA9l");
}

TEST(Scaling, FitsTheReferenceScreenIntoAnyWindow) {
    struct Case {
        float w, h, scale;
        vec2 offset;
    };
    // The scale is the smaller of w / 1920 and h / 1080, and the space left over is split evenly.
    // At 2400 x 1080 that is min(1.25, 1) = 1, with (2400 - 1920) / 2 = 240 on each side.
    for (Case c : {Case{1920, 1080, 1.0f, {0, 0}}, Case{960, 540, 0.5f, {0, 0}}, Case{2400, 1080, 1.0f, {240, 0}},
                   Case{1920, 1440, 1.0f, {0, 180}}}) {
        ReferenceScaler s(c.w, c.h);
        EXPECT_FLOAT_EQ(s.scale(), c.scale) << c.w << "x" << c.h;
        EXPECT_EQ(s.offset(), c.offset) << c.w << "x" << c.h;
        vec2 ref{300.0f, 700.0f};
        vec2 back = s.toReference(s.toWindow(ref));
        EXPECT_NEAR(back.x, ref.x, 1e-3);
        EXPECT_NEAR(back.y, ref.y, 1e-3);
    }
    ReferenceScaler s(960, 540);
    // A zero size keeps the last scale, as a scale of zero could not be inverted by toReference().
    s.setWindowSize(0, 0);  // minimised
    EXPECT_FLOAT_EQ(s.scale(), 0.5f);
}
