// The player-press fixture itself: window pixels reach the widget drawn
// there at any window shape, a covered widget is not pressed, and the
// layout check names overlaps, covered controls and spilling labels.
#include "tests/common/PlayerPress.h"

#include "platform/ui/WidgetFactory.h"

#include <gtest/gtest.h>

using namespace ui;

namespace {

struct PlayerPressTest : ::testing::Test {
    engine::Engine e;
    engine::GameObject& canvas = makeCanvas(e, "canvas");
    int clicks = 0;

    engine::GameObject& button(const std::string& name, Placement at, const std::string& label = "ok") {
        engine::GameObject& o = makeButton(e, name, canvas, at, label);
        o.getComponent<Button>()->onClick.addListener([this] { ++clicks; });
        return o;
    }
};

TEST_F(PlayerPressTest, WindowPixelsReachTheWidgetDrawnThereAtEveryWindowShape) {
    // Reference 100..400 x 100..260: pixels 66.7..266.7 x 66.7..173.3 at
    // 1280x720; at 2400x1080 the reference screen sits between 240 px bars.
    engine::GameObject& b = button("b", Placement::at({0, 0}, {100, 100}, {300, 160}));
    playertest::PlayerPress player(e, 1280, 720);
    EXPECT_EQ(player.click(70, 70), b.getComponent<Button>());
    EXPECT_EQ(player.click(60, 60), nullptr);
    EXPECT_EQ(player.click(270, 120), nullptr);
    EXPECT_EQ(clicks, 1);
    player.setWindow(2400, 1080);
    EXPECT_EQ(player.click(200, 150), nullptr);  // in the bar left of the screen
    EXPECT_NE(player.click(240 + 150, 150), nullptr);
    EXPECT_EQ(player.pixelOf(b).x, 240 + 250);
    EXPECT_EQ(clicks, 2);
}

TEST_F(PlayerPressTest, ACoveredButtonIsNotPressedAndTheLayoutCheckNamesIt) {
    // Sell drawn over the right part of Equip: a click on the word "Equip" opens Sell.
    engine::GameObject& equip = button("equip", Placement::at({0, 0}, {200, 500}, {380, 100}), "Equip");
    engine::GameObject& sell = button("sell", Placement::at({0, 0}, {320, 500}, {380, 100}), "Sell");
    playertest::PlayerPress player(e, 1920, 1080);
    EXPECT_EQ(player.clickText("Equip"), sell.getComponent<Button>());
    const std::vector<std::string> faults = player.layoutFaults();
    EXPECT_NE(std::find(faults.begin(), faults.end(), equip.path() + " is covered by " + sell.path()),
              faults.end());

    equip.getComponent<RectTransform>()->place({0, 0}, {200, 700}, {380, 100});
    EXPECT_EQ(player.clickText("Equip"), equip.getComponent<Button>());
    EXPECT_TRUE(player.layoutFaults().empty());
}

TEST_F(PlayerPressTest, LayoutCheckSeesSpillsTextsUnderControlsAndSkipsWhatAPopupHides) {
    engine::GameObject& sell =
        button("sell", Placement::at({0, 0}, {100, 100}, {380, 100}), "Sell\n\n\n60 BP");
    makeText(e, "title", canvas, Placement::at({0, 0}, {100, 150}, {600, 80}), "Races");
    playertest::PlayerPress player(e, 1280, 720);
    std::vector<std::string> faults = player.layoutFaults();
    ASSERT_EQ(faults.size(), 2u) << ::testing::PrintToString(faults);
    EXPECT_NE(faults[0].find("spills out of " + sell.path()), std::string::npos);
    EXPECT_NE(faults[1].find("text \"Races\""), std::string::npos);

    // A full-screen popup backdrop over all of it: nothing below is reachable or readable.
    engine::GameObject& popup = makePanel(e, "popup", canvas, Placement::fill(), colors::dim);
    makeButton(e, "close", popup, Placement::at({0.5f, 0.5f}, {0, 0}, {300, 100}), "Close");
    EXPECT_TRUE(player.layoutFaults().empty()) << ::testing::PrintToString(player.layoutFaults());
}

}  // namespace
