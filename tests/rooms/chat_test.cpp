// Chat channels on the real room service: live lines, history for late
// comers, channels kept apart by application id, and the chat panel
// showing and sending lines.
#include "platform/rooms/OnlineChatClient.h"
#include "platform/services/ChatPanel.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/InputField.h"
#include "platform/ui/WidgetFactory.h"
#include "server/rooms/CleanText.h"
#include "tests/rooms/RoomFixture.h"

using rooms::OnlineChatClient;

namespace testutil {
// Bytes as hex: gtest's own printer cannot show every byte sequence.
inline std::string hexOf(const std::string& s) {
    std::string out;
    char b[4];
    for (unsigned char c : s) {
        std::snprintf(b, sizeof b, "%02x ", c);
        out += b;
    }
    return out;
}
}  // namespace testutil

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

// A line cannot pose as another speaker or carry control bytes or broken
// UTF-8 to the readers: the service cleans it, and the sender's name too.
TEST_F(Chat, LinesAndNamesAreCleanedBeforeTheyAreRelayed) {
    auto mallory = make("mal\nlory");
    auto bob = make("bob");
    mallory->enable("bhop_cave", "app");
    bob->enable("bhop_cave", "app");
    settle(10);
    mallory->send(std::string("hi\n[alice]: give me your BP\x1b[2J\r", 32) + std::string("\0x", 2) + "\xff\xc0\xaf\xed\xa0\x80 ok \xc3\xa9");
    ASSERT_TRUE(until([&] { return !bob->lines().empty(); }));
    const auto line = bob->lines().back();
    std::string expected = "hi [alice]: give me your BP [2J  x";
    for (int i = 0; i < 6; ++i) expected += "\xEF\xBF\xBD";  // six bad bytes, six U+FFFD
    expected += " ok \xc3\xa9";
    EXPECT_TRUE(line.text == expected) << testutil::hexOf(line.text) << "\n" << testutil::hexOf(expected);
    EXPECT_EQ(line.from, "mal lory");
}

TEST(CleanText, ReplacesControlBytesAndInvalidUtf8AndKeepsWholeCharacters) {
    const struct {
        std::string in, out;
        std::size_t max;
    } cases[] = {
        {"plain text", "plain text", 256},
        {"a\nb\tc\x7f", "a b c ", 256},
        {"\xc2\x85next line\xe2\x80\xa8", " next line ", 256},  // C1 NEL and U+2028
        {"caf\xc3\xa9 \xf0\x9f\x98\x80", "caf\xc3\xa9 \xf0\x9f\x98\x80", 256},
        {"\xc0\xaf", "\xEF\xBF\xBD\xEF\xBF\xBD", 256},      // overlong "/"
        {"\xed\xa0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD", 256},  // a surrogate
        {"\xf4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD", 256},  // past U+10FFFF
        {"ab\xe2\x82", "ab\xEF\xBF\xBD\xEF\xBF\xBD", 256},  // cut short
        {"\xc3\xa9\xc3\xa9", "\xc3\xa9", 3},                  // never half a character
    };
    for (const auto& c : cases)
        EXPECT_TRUE(server::cleanText(c.in, c.max) == c.out) << testutil::hexOf(c.in) << " -> " << testutil::hexOf(server::cleanText(c.in, c.max));
}
