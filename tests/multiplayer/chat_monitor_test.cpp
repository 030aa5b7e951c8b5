// The menu's chat monitor over the real chat service: one window per map,
// each on its own channel, only the chosen one shown.
#include "multiplayer/ChatMonitor.h"
#include "platform/rooms/OnlineChatClient.h"
#include "platform/services/ChatPanel.h"
#include "platform/ui/Slider.h"
#include "platform/ui/WidgetFactory.h"
#include "tests/rooms/RoomFixture.h"

namespace {

// The factory is process-wide and would outlive the test, so later tests would get clients for a
// port that is no longer served. This destructor runs before the base fixture is taken down.
struct ChatMonitor : testutil::RoomFixture {
    ~ChatMonitor() override { services::setChatClientFactory(nullptr); }
};

}  // namespace

TEST_F(ChatMonitor, WatchesEveryMapsChannelAndShowsTheChosenOne) {
    const int port = server_.port();
    // The port is captured by value, so the stored factory doesn't depend on this local variable.
    services::setChatClientFactory([port] {
        return std::make_unique<rooms::OnlineChatClient>("127.0.0.1", port, [] { return std::string("monitor"); });
    });
    const std::vector<std::string> maps = {"bhop_cave", "bhop_blocks", "bhop_first"};
    const std::vector<std::string> ids = {"app-a", "app-b", "app-c"};
    engine::GameObject& menu = engine_.createObject("menuManager");
    const auto windows = multiplayer::enableChatBot(engine_, menu.transform(), maps, ids);
    ASSERT_EQ(windows.size(), 3u);

    // Maps and ids are paired by index, so the player must join with the second of each to reach
    // the second window's channel.
    rooms::OnlineChatClient player("127.0.0.1", port, [] { return std::string("player"); });
    player.enable("bhop_blocks", "app-b");
    player.send("gg");
    auto panelOf = [&](std::size_t k) { return windows[k]->getComponent<services::ChatPanel>(); };
    ASSERT_TRUE(until([&] { return !panelOf(1)->client().lines().empty(); }));
    EXPECT_EQ(panelOf(1)->client().lines().back().text, "gg");
    // Gives a line sent to the wrong channel time to turn up; without the wait, the empty checks
    // below could pass too early.
    settle();
    EXPECT_TRUE(panelOf(0)->client().lines().empty());
    EXPECT_TRUE(panelOf(2)->client().lines().empty());

    // The slider stands at 1.4, which has to select index 1, "bhop_blocks".
    engine::GameObject& sliderObject = ui::makeSlider(engine_, "botslider", menu, ui::Placement::fill(), 0, 2, 1.4f, "");
    auto& slider = *sliderObject.getComponent<ui::Slider>();
    multiplayer::activateBotChat(slider, windows, maps);
    // What is shown or hidden is each window's first child.
    for (std::size_t k = 0; k < 3; ++k) EXPECT_EQ(windows[k]->children()[0]->activeSelf(), k == 1) << k;
    EXPECT_EQ(sliderObject.findChild("Label")->getComponent<ui::Text>()->text, "bhop_blocks");
}
