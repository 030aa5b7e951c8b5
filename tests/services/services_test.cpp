/*
 * Checks the swappable services: what the defaults answer, what installing a replacement does, and
 * how a panel and an audio component use them. The services are reached through free functions,
 * not passed in, so a replacement outlives the test that sets it unless null puts the default
 * back. Tests that wait for a callback or for the panel's first update need an Engine and a
 * runFrame() call.
 */
#include "platform/engine/Engine.h"
#include "platform/services/AudioSource.h"
#include "platform/services/ChatPanel.h"
#include "tests/services/FakeGameServices.h"
#include "platform/services/Services.h"

#include <gtest/gtest.h>

using namespace services;

TEST(UnconfiguredGameServices, RefusesOnALaterFrameNeverInsideTheCall) {
    for (int round = 0; round < 2; ++round) {  // a fresh engine per round: the queue follows it
        engine::Engine e;
        auto& gs = gameServices();
        EXPECT_FALSE(gs.isSignedIn());
        EXPECT_EQ(gs.userName(), "");
        int reports = 0, loads = 0;
        // Both callbacks capture this round's locals by reference, so they have to run before the
        // round ends.
        gs.reportScore("board", 12345, [&](bool ok) {
            EXPECT_FALSE(ok);
            ++reports;
        });
        gs.loadTopScore("board", [&](std::optional<std::int64_t> s) {
            EXPECT_FALSE(s.has_value());
            ++loads;
        });
        // Still zero here: the refusals are queued, and the single frame below delivers both.
        EXPECT_EQ(reports + loads, 0);
        e.runFrame(1.0 / 60);
        EXPECT_EQ(reports, 1) << "round " << round;
        EXPECT_EQ(loads, 1) << "round " << round;
    }
}

TEST(Replacement, SetReturnsThePreviousAndNullRestoresTheStandIn) {
    auto fake = std::make_unique<FakeGameServices>();
    fake->signedIn = true;
    // The previous service comes back as an owning pointer, non-null even though nothing was
    // installed before.
    auto old = setGameServices(std::move(fake));
    EXPECT_TRUE(gameServices().isSignedIn());
    setGameServices(nullptr);
    EXPECT_FALSE(gameServices().isSignedIn());
    EXPECT_NE(old, nullptr);
}

TEST(ChatPanelOnCanvasChat, ShowsItsWindowOnlyWhileOpenOnAnEnabledChannel) {
    engine::Engine e;
    engine::GameObject& canvas = e.createObject("CanvasChat");
    engine::GameObject& window = e.createObject("chatWindow", &canvas);
    auto& panel = canvas.addComponent<ChatPanel>();
    e.runFrame(1.0 / 60);
    EXPECT_FALSE(window.activeSelf());

    panel.open();  // not enabled yet: nothing to show
    EXPECT_FALSE(panel.isOpen());
    // Enabling joins the channel but leaves the window to open().
    panel.enable("bhop_blocks", "app");
    EXPECT_EQ(chat().channel(), "bhop_blocks");
    panel.open();
    EXPECT_TRUE(window.activeSelf());
    panel.disable();
    EXPECT_FALSE(panel.isOpen());
    EXPECT_FALSE(window.activeSelf());
    EXPECT_EQ(chat().channel(), "");
}

TEST(DeviceStandIns, RecordWhatTheyWereAskedAndOpenOnlyWebAddresses) {
    engine::Engine e;
    auto audio = std::make_unique<LogAudio>();
    // Taken before the move empties audio; read it only while the recorder is installed.
    LogAudio* rec = audio.get();
    setAudio(std::move(audio));
    e.createObject("announcer").addComponent<AudioSource>().playOneShot("impressive");
    EXPECT_EQ(rec->played, (std::vector<LogAudio::Played>{{"impressive", "announcer"}}));
    setAudio(nullptr);

    struct Case {
        const char* url;
        bool opens;
    };
    for (Case c : {Case{"https://example.org/terms", true}, Case{"http://example.org", true},
                   Case{"file:///etc/passwd", false}, Case{"javascript:alert(1)", false},
                   Case{"https://exa mple.org", false}, Case{"https://", false}, Case{"", false}})
        EXPECT_EQ(browser().openUrl(c.url), c.opens) << c.url;
}
