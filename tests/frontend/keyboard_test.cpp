// The menu by keyboard: the focus only lands on widgets a touch could
// reach, arrows move it to the neighbour in that direction, Enter presses.
#include "tests/frontend/MenuFixture.h"

#include "platform/ui/KeyboardNavigator.h"
#include "platform/ui/Rect.h"

namespace menutest {
namespace {

using ui::NavKey;

std::string focusName(const ui::KeyboardNavigator& keys) {
    return keys.focused() ? keys.focused()->gameObject().name() : "(none)";
}

TEST_F(MenuTest, KeysWalkTheMenuAsAFingerWould) {
    start();
    ui::KeyboardNavigator keys(engine);
    for (ui::Selectable* s : keys.reachable())  // nothing of a hidden page
        EXPECT_TRUE(s->gameObject().activeInHierarchy()) << s->gameObject().path();

    EXPECT_TRUE(keys.key(NavKey::Press));  // the first press only takes the focus
    EXPECT_EQ(focusName(keys), "classicButton");
    EXPECT_TRUE(keys.key(NavKey::Down));
    EXPECT_EQ(focusName(keys), "speedrunButton");
    EXPECT_TRUE(keys.key(NavKey::Right));
    EXPECT_EQ(focusName(keys), "syncButton");
    EXPECT_TRUE(keys.key(NavKey::Up));
    EXPECT_TRUE(keys.key(NavKey::Left));
    EXPECT_EQ(focusName(keys), "classicButton");
    keys.key(NavKey::Press);
    EXPECT_TRUE(shown("bhopclassic_panel"));

    // The main page's button is hidden now: the focus moves on to the list.
    EXPECT_EQ(keys.focused(), nullptr);
    keys.key(NavKey::Next);
    EXPECT_EQ(focusName(keys), "backButton");
    keys.key(NavKey::Down);
    EXPECT_EQ(focusName(keys), "tab_0");
    keys.key(NavKey::Right);
    keys.key(NavKey::Right);
    keys.key(NavKey::Press);
    EXPECT_TRUE(at("bhopclassic_panel/tab_2").activeSelf());
    EXPECT_FALSE(at("bhopclassic_panel/tab_0").activeSelf());
    keys.key(NavKey::Down);
    EXPECT_EQ(focusName(keys), "bkz_goldbhop");  // the first map of tab 2
}

TEST_F(MenuTest, ArrowsStepAFocusedSliderAndAnOpenDropDown) {
    menuManager& m = start();
    press("mainmenu_panel/settingsButton");
    ui::KeyboardNavigator keys(engine);
    keys.setFocus(m.slider_fieldofview.get());
    const float before = m.slider_fieldofview->value();
    keys.key(NavKey::Right);
    EXPECT_GT(m.slider_fieldofview->value(), before);
    EXPECT_EQ(store().getFloat("fieldofview"), m.slider_fieldofview->value());  // stored as a drag would

    keys.setFocus(m.dropdown_quality.get());
    keys.key(NavKey::Press);
    ASSERT_TRUE(m.dropdown_quality->expanded());
    keys.key(NavKey::Down);
    keys.key(NavKey::Press);
    EXPECT_FALSE(m.dropdown_quality->expanded());
    EXPECT_EQ(store().getInt("quality"), 3);
    EXPECT_EQ(services::graphics().qualityLevel(), 3);
}

}  // namespace
}  // namespace menutest

namespace menutest {
namespace {

// Every control of every page, and every entry of an open drop-down, lies
// on the reference screen, so the window's fit shows all of it at any size.
TEST_F(MenuTest, EveryControlFitsOnTheScreen) {
    start();
    const ui::Rect screen{0.0f, 0.0f, ui::kReferenceSize.x, ui::kReferenceSize.y};
    auto inside = [&](const ui::Rect& r) {
        return r.x >= screen.x && r.y >= screen.y && r.x + r.width <= screen.width && r.y + r.height <= screen.height;
    };
    int checked = 0;
    for (ui::Selectable* s : engine.findObjectsOfType<ui::Selectable>(true)) {
        const ui::Rect r = ui::screenRectOf(s->gameObject());
        if (r.width <= 0.0f) continue;  // not a placed widget
        ++checked;
        EXPECT_TRUE(inside(r)) << s->gameObject().path();
        if (auto* d = dynamic_cast<ui::Dropdown*>(s)) {
            EXPECT_LE(r.y + r.height * static_cast<float>(d->options().size() + 1), screen.height)
                << s->gameObject().path() << ": the open list runs off the screen";
        }
    }
    EXPECT_GT(checked, 300);
}

}  // namespace
}  // namespace menutest
