// Every menu page at the window sizes players use, reached by clicks at
// window pixels: no two controls a player can reach overlap, none takes
// another's centre, none lies off the screen.
#include "frontend/MenuPages.h"
#include "platform/input/ScriptedInput.h"
#include "platform/rooms/OnlineRoomClient.h"
#include "server/rooms/RoomServer.h"
#include "tests/common/PlayerPress.h"
#include "tests/frontend/MenuFixture.h"
#include "tests/server/TestServer.h"

#include <iostream>
#include <set>
#include <sstream>

namespace {

struct WindowSize {
    int width, height;
};
constexpr WindowSize kSizes[] = {{1280, 720}, {1920, 1080}, {2400, 1080}};

// As a player meets the menu: signed in, and a room service on loopback,
// so the online pages open past their "Connecting..." cover.
class MenuLayoutTest : public menutest::MenuTest {
protected:
    void SetUp() override {
        menutest::MenuTest::SetUp();
        server::RoomServerOptions options;
        options.port = 0;
        std::string error;
        ASSERT_TRUE(rooms_.start(options, error)) << error;
        rooms::setClient(std::make_unique<rooms::OnlineRoomClient>(
            rooms::OnlineSettings{.host = "127.0.0.1", .port = rooms_.port(), .spawnRemoteObjects = false}));
    }
    void TearDown() override {
        rooms::setClient(nullptr);
        menutest::MenuTest::TearDown();
    }
    menuManager& start() {
        menuManager& m = menutest::MenuTest::start();
        provider->signedIn = true;
        return m;
    }
    // A press that goes online waits, as a player does, for the lobby.
    void settle() {
        engine::GameObject* cover = engine.findIncludingInactive("menuCanvas/loading_panel");
        EXPECT_TRUE(testutil::runFramesUntil(engine, [&] { return !cover || !cover->activeInHierarchy(); }, 10.0))
            << "the lobby never answered";
    }
    server::RoomServer rooms_;
};

TEST_F(MenuLayoutTest, EveryPageAtEverySizeHasNoOverlappingControls) {
    for (const WindowSize size : kSizes) {
        for (const frontend::MenuPage& page : frontend::menuPages()) {
            SCOPED_TRACE(page.name + " at " + std::to_string(size.width) + "x" + std::to_string(size.height));
            engine::Engine& e = engine;
            menutest::clearModeFlags();  // a race page opened before would reopen itself
            start();
            playertest::PlayerPress player(e, size.width, size.height);
            for (const std::string& button : page.presses) {
                ASSERT_NE(player.clickOn("menuCanvas/" + button), nullptr) << "could not press " << button;
                e.runFrame(1.0 / 60.0);
                settle();
            }
            e.runFrames(10, 1.0 / 60.0);  // as the screenshots are taken: some panels fill in later
            std::ostringstream faults;
            for (const std::string& f : player.layoutFaults()) {
                faults << "\n  " << f;
            }
            EXPECT_TRUE(faults.str().empty()) << faults.str();
            // Where BP are spent, the balance is in sight.
            if (page.name == "shop" || page.name == "cases" || page.name == "wheel" || page.name == "item" ||
                page.name == "races" || page.name == "main") {
                bool balance = false;
                for (const auto& t : player.readableTexts())
                    balance = balance || (t.text->gameObject().name() == "BPText" && !t.showsThrough);
                EXPECT_TRUE(balance) << "the BP balance is hidden";
            }
        }
    }
}

// The search looks through every tab of a list, lays the matches out
// together, says when nothing matches, and gives the tabs back when cleared.
TEST_F(MenuLayoutTest, SearchCoversEveryTabAndSaysWhenNothingMatches) {
    start();
    playertest::PlayerPress player(engine, 1280, 720);
    player.clickText("Classic");
    player.clickOn("menuCanvas/bhopclassic_panel/searchField");
    ui::InputField* field = ui::focusedField(engine);
    ASSERT_NE(field, nullptr) << "a click on the field starts typing";
    auto shownEntry = [&](int tab, const std::string& map) {
        return shown("bhopclassic_panel/tab_" + std::to_string(tab) + "/" + map);
    };
    field->setText("bhop_f");  // bhop_first on the first tab, bhop_fabrit and bhop_flyblocks further on
    EXPECT_TRUE(shownEntry(0, "bhop_first"));
    EXPECT_TRUE(shownEntry(2, "bhop_fabrit"));
    EXPECT_TRUE(shownEntry(3, "bhop_flyblocks"));
    EXPECT_FALSE(shownEntry(0, "bhop_training"));
    EXPECT_EQ(textAt("bhopclassic_panel/searchNote"), "");
    EXPECT_TRUE(player.layoutFaults().empty()) << ::testing::PrintToString(player.layoutFaults());
    // A match on a later tab is pressed where it is shown.
    EXPECT_NE(player.clickText("bhop_flyblocks"), nullptr);

    menutest::clearModeFlags();
    start();
    player.clickText("Classic");
    player.clickOn("menuCanvas/bhopclassic_panel/searchField");
    field = ui::focusedField(engine);
    ASSERT_NE(field, nullptr);
    field->setText("zzz");
    EXPECT_EQ(textAt("bhopclassic_panel/searchNote"), "No map matches");
    field->setText("");
    EXPECT_EQ(textAt("bhopclassic_panel/searchNote"), "");
    EXPECT_TRUE(shownEntry(0, "bhop_training"));
    EXPECT_FALSE(shown("bhopclassic_panel/tab_2")) << "the chosen tab alone again";
}

// The password prompt of a locked race (opened by a tap on its slot in the
// lobby's list): labelled fields, nothing showing through, at every size.
TEST_F(MenuLayoutTest, TheRacePasswordPromptIsLaidOutByTheSameRule) {
    for (const WindowSize size : kSizes) {
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
        menutest::clearModeFlags();
        start();
        playertest::PlayerPress player(engine, size.width, size.height);
        player.clickText("Races");
        settle();
        at("pass_win").setActive(true);  // as a tap on a locked race's slot does
        engine.runFrame(1.0 / 60.0);
        EXPECT_TRUE(player.layoutFaults().empty()) << ::testing::PrintToString(player.layoutFaults());
        player.clickText("X");
        EXPECT_FALSE(shown("pass_win"));
    }
}

// Escape backs out of the popup on top, as the phone's back key does.
TEST_F(MenuLayoutTest, TheBackKeyClosesThePopupOnTopFirst) {
    input::ScriptedInput keys;
    input::InputPoller poller(engine, keys);
    start();
    playertest::PlayerPress player(engine, 1280, 720);
    player.clickText("Races");
    settle();
    player.clickText("New classic race");
    ASSERT_TRUE(shown("createRoomPanel"));
    keys.pressBack();
    engine.runFrame(1.0 / 60.0);
    EXPECT_FALSE(shown("createRoomPanel"));
    EXPECT_TRUE(shown("race_panel")) << "the page under the popup stays";
    keys.pressBack();
    engine.runFrame(1.0 / 60.0);
    EXPECT_TRUE(shown("mainmenu_panel"));

    // The provider's board over the statistics closes before the page.
    player.clickText("Statistics");
    engine::GameObject& board = *engine.findIncludingInactive("LeaderboardScreen/leaderboardPanel");
    board.setActive(true);
    keys.pressBack();
    engine.runFrame(1.0 / 60.0);
    EXPECT_FALSE(board.activeSelf());
    EXPECT_TRUE(shown("leaderboardPanel"));
    keys.pressBack();
    engine.runFrame(1.0 / 60.0);

    player.clickText("Settings");
    player.clickText("Desktop keys...");
    keys.pressBack();
    engine.runFrame(1.0 / 60.0);
    EXPECT_FALSE(shown("keysPanel"));
    EXPECT_TRUE(shown("settingsPanel"));
}

}  // namespace
