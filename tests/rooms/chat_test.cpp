// Chat channels on the real room service: live lines, history for late
// comers, channels kept apart by application id, and the chat panel
// showing and sending lines.
#include "platform/rooms/OnlineChatClient.h"
#include "platform/services/ChatPanel.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/InputField.h"
#include "platform/ui/WidgetFactory.h"
#include "tests/rooms/RoomFixture.h"

using rooms::OnlineChatClient;

namespace {

struct Chat : testutil::RoomFixture {
    std::unique_ptr<OnlineChatClient> make(const std::string& nick) {
        // The nickname is captured by copy, so the client can ask for it long after `nick` has
        // gone out of scope.
        return std::make_unique<OnlineChatClient>("127.0.0.1", server_.port(), [nick] { return nick; });
    }
    static bool has(const OnlineChatClient& c, const std::string& text) {
        for (const auto& l : c.lines())
            if (l.text == text) return true;
        return false;
    }
};

}  // namespace

TEST_F(Chat, LinesReachTheChannelAndLateComersGetTheHistory) {
    auto alice = make("alice");
    auto bob = make("bob");
    auto other = make("olga");
    alice->enable("bhop_cave", "app-classic");
    bob->enable("bhop_cave", "app-classic");
    other->enable("bhop_cave", "app-speed");  // same channel name, another application
    alice->send("hi");  // typed before the connection is up: sent once it is
    // Alice is waited for as well: her own line has to show up in her list too.
    ASSERT_TRUE(until([&] { return has(*bob, "hi") && has(*alice, "hi"); }));
    EXPECT_EQ(bob->lines().back().from, "alice");

    auto carol = make("carol");
    carol->enable("bhop_cave", "app-classic");
    ASSERT_TRUE(until([&] { return has(*carol, "hi"); }));
    // An absence cannot be waited for with `until`, so extra frames give a wrongly delivered line
    // time to turn up.
    settle();
    EXPECT_TRUE(other->lines().empty());

    // Switching channels leaves the old one.
    bob->enable("bhop_blocks", "app-classic");
    // Bob's switch needs time to reach the server. Without these frames "second" could still be
    // sent to him as a member of the old channel.
    settle();
    alice->send("second");
    // Carol having the line proves that it was handed out, which gives the check on bob its
    // meaning.
    ASSERT_TRUE(until([&] { return has(*carol, "second"); }));
    settle();
    EXPECT_FALSE(has(*bob, "second"));
}

TEST_F(Chat, ThePanelShowsTheChannelAndSendsWhatIsTyped) {
    // Ownership of the client passes to the services, and the last line of the test takes it out
    // again before the fixture's server goes away.
    services::setChatClient(make("alice"));
    auto bob = make("bob");
    bob->enable("bhop_cave", "app");

    engine::GameObject& canvas = ui::makeCanvas(engine_, "CanvasChat");
    engine::GameObject& window = ui::makePanel(engine_, "chatWindow", canvas, ui::Placement::fill());
    auto& text = *ui::makeText(engine_, "chatText", window, ui::Placement::fill(), "").getComponent<ui::Text>();
    auto& input = ui::makePanel(engine_, "chatInput", window, ui::Placement::fill()).addComponent<ui::InputField>();
    // The panel is handed no references, so it has to find the window, text and input in the scene
    // itself.
    auto& panel = canvas.addComponent<services::ChatPanel>();
    settle(1);
    panel.enable("bhop_cave", "app");
    panel.open();
    EXPECT_TRUE(window.activeSelf());
    input.setText("hello from the panel");
    // Ending the edit is what submits: the line goes out and the field is emptied at once, before
    // any frame runs.
    input.endEdit();
    EXPECT_EQ(input.text(), "");
    ASSERT_TRUE(until([&] { return has(*bob, "hello from the panel"); }));
    // Nothing else was said in this channel, so the whole text must equal the one line with its
    // sender in front.
    ASSERT_TRUE(until([&] { return text.text == "alice: hello from the panel"; }));
    panel.close();
    EXPECT_FALSE(window.activeSelf());
    services::setChatClient(nullptr);
}
