// The statistics panel: the classic / speedrun switch converts its labels
// once and restores them, its readouts follow the type, and a map row opens
// the provider's board only when the provider is on and signed in.
#include "platform/services/ChatPanel.h"
#include "tests/common/PlayerPress.h"
#include "tests/frontend/MenuFixture.h"

#include <set>

#include "core/MapCatalogue.h"

namespace menutest {
namespace {

// Copies the texts out, so a list taken before a switch can be compared with the one after it. The
// order is that of the menu's own list.
std::vector<std::string> labels(const menuManager& m) {
    std::vector<std::string> out;
    for (const auto& l : m.leaderboard_names) out.push_back(l->text);
    return out;
}

TEST_F(MenuTest, SpeedrunLabelsAreConvertedOnceAndRestored) {
    store().setInt("Sync", 1);  // keep the records below
    // The speedrun record is kept under the map's name with "_sp" added. The two times differ, so
    // the readout shows which of them was taken.
    store().setFloat("bhop_marevtil", 20.5f);
    store().setFloat("bhop_marevtil_sp", 18.25f);
    menuManager& m = start();
    press("mainmenu_panel/statisticsButton");
    ASSERT_TRUE(shown("leaderboardPanel"));
    // Taken before any switch: it is both the source for the expected speedrun names and the list
    // that has to come back unchanged.
    const std::vector<std::string> asBuilt = labels(m);
    ASSERT_EQ(asBuilt.size(), 50u);
    // One index serves the map names, the labels and the record texts, so these lists have to keep
    // the same order.
    const auto marevtil = std::find(m.map_names.begin(), m.map_names.end(), "bhop_marevtil") - m.map_names.begin();
    EXPECT_EQ(m.records_leaderboard[static_cast<std::size_t>(marevtil)]->text, "20.50 s");

    press("leaderboardPanel/speedStats");
    press("leaderboardPanel/speedStats");  // again: no second conversion
    m.setStatisticsType(2);               // any other speedrun type: still none
    const std::vector<std::string> speed = labels(m);
    // Compares with a single conversion of the names as built, so a label changed further by the
    // repeated calls would fail here.
    for (std::size_t i = 0; i < speed.size(); ++i) EXPECT_EQ(speed[i], core::replace_MapID(asBuilt[i])) << i;
    EXPECT_EQ(speed[static_cast<std::size_t>(marevtil)], "speed_marvetil");
    EXPECT_EQ(m.records_leaderboard[static_cast<std::size_t>(marevtil)]->text, "18.25 s");

    press("leaderboardPanel/classicStats");
    EXPECT_EQ(labels(m), asBuilt);
    EXPECT_EQ(m.records_leaderboard[static_cast<std::size_t>(marevtil)]->text, "20.50 s");
    EXPECT_EQ(m.stattisticType, 0);
}

TEST_F(MenuTest, AMapRowOpensTheBoardOnlyWhenSignedIn) {
    // The provider key is looked at before the sign-in state: with the key at 0 or missing,
    // statsPanel2 opens even though the provider is signed in. statsPanel1 is for a provider that
    // is on but not signed in, and both panels take the place of the statistics.
    struct Case {
        const char* name;
        int useGPGS;  // -1: missing
        bool signedIn;
        bool speed;
        std::vector<std::string> boards;  // screens opened
        bool panel1, panel2, statisticsStays;
    };
    const std::string classic = core::get_MapID("bhop_first"), speed = core::get_MapIDSpeed("bhop_first");
    const Case cases[] = {
        {"signed in, classic", 1, true, false, {classic}, false, false, true},
        {"signed in, speedrun", 1, true, true, {speed}, false, false, true},
        {"provider on, not signed in", 1, false, false, {}, true, false, false},
        {"provider off", 0, true, false, {}, false, true, false},
        {"provider key missing", -1, true, false, {}, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store().deleteAll();
        // For -1 the key is left out after the store was emptied, and a missing key has to act
        // like a provider switched off.
        if (c.useGPGS >= 0) store().setInt("useGPGS", c.useGPGS);
        start();
        // Set after start(), so the state at the time of the press is the case's own, whatever
        // starting the menu did with the provider.
        provider->signedIn = c.signedIn;
        provider->shown.clear();
        press("mainmenu_panel/statisticsButton");
        if (c.speed) press("leaderboardPanel/speedStats");
        // Set back to zero right before the press, so calls made while the menu started or the
        // page opened don't count.
        provider->calls = 0;
        press("leaderboardPanel/stat_bhop_first");
        EXPECT_EQ(provider->shown, c.boards);
        EXPECT_EQ(shown("statsPanel1"), c.panel1);
        EXPECT_EQ(shown("statsPanel2"), c.panel2);
        EXPECT_EQ(shown("leaderboardPanel"), c.statisticsStays);
        // With the provider switched off it is never asked anything.
        if (c.useGPGS != 1) {
            EXPECT_EQ(provider->calls, 0);
        }
        // Both notices have replaced the statistics page, so OK has to bring it back as well as
        // close the notice.
        if (c.panel1 || c.panel2) {  // OK goes back to the statistics
            press(c.panel1 ? "statsPanel1/card/okButton" : "statsPanel2/card/okButton");
            EXPECT_TRUE(shown("leaderboardPanel"));
            EXPECT_FALSE(shown("statsPanel1") || shown("statsPanel2"));
        }
    }
}

TEST_F(MenuTest, BackKeyClosesTheTopmostPageThenLeaves) {
    menuManager& m = start();
    press("mainmenu_panel/settingsButton");
    press("settingsPanel/controlsButton");
    auto* keys = engine.findObjectOfType<menuBackKey>();
    ASSERT_NE(keys, nullptr);
    // Each call undoes one layer: first the control choice that lies over the settings, then the
    // settings page itself. Only a third call, on the bare main page, asks to quit.
    keys->back();
    EXPECT_FALSE(m.selectControls->activeSelf());
    EXPECT_TRUE(shown("settingsPanel"));
    keys->back();
    EXPECT_TRUE(shown("mainmenu_panel"));
    EXPECT_FALSE(shown("settingsPanel"));
    EXPECT_FALSE(engine.quitRequested());
    keys->back();
    EXPECT_TRUE(engine.quitRequested());
}

TEST_F(MenuTest, LinksOpenTheConfiguredPages) {
    auto browser = std::make_unique<services::LogBrowser>();
    // Ownership moves to the services on the next line, so this plain pointer is kept to read the
    // opened pages. It is valid only as long as that browser stays installed.
    services::LogBrowser* opened = browser.get();
    auto previous = services::setBrowser(std::move(browser));
    start();
    for (const char* link : {"termsLink", "privacyLink", "dmcaLink"}) press(std::string("mainmenu_panel/") + link);
    ASSERT_EQ(opened->opened.size(), 3u);
    EXPECT_NE(opened->opened[0].find("termsofuse.htm"), std::string::npos);
    EXPECT_NE(opened->opened[1].find("privacypolicy.htm"), std::string::npos);
    EXPECT_NE(opened->opened[2].find("dmca.htm"), std::string::npos);
    // Puts the earlier browser back for other tests; opened must not be used after this.
    services::setBrowser(std::move(previous));
}

// The chat monitor page, opened and slid as a player would: every map's
// channel on a client of its own (not 50 copies re-targeting the one shared
// client), only the chosen map's window shown, the slider naming the map.
TEST_F(MenuTest, ChatMonitorWatchesEveryChannelOnItsOwnClientAndShowsTheChosenOne) {
    menuManager& m = start();
    playertest::PlayerPress player(engine, 1280, 720);
    ASSERT_NE(player.clickText("Chat monitor"), nullptr);
    engine.runFrames(2, 1.0 / 60.0);
    ASSERT_TRUE(shown("chatMonitorPanel"));
    std::set<const services::ChatClient*> clients;
    for (std::size_t k = 0; k < m.map_names.size(); ++k) {
        ASSERT_TRUE(m.chatbotctas[k]) << k;
        const services::ChatClient& c = m.chatbotctas[k]->getComponent<services::ChatPanel>()->client();
        EXPECT_NE(&c, &services::chat()) << "copy " << k << " shares the menu's client";
        clients.insert(&c);
    }
    EXPECT_EQ(clients.size(), m.map_names.size());

    // A press at 6.6 / 49 of the slider's width: map 6 named, window 7 shown.
    engine::GameObject& slider = at("chatMonitorPanel/monitorSlider");
    const ui::Rect r = ui::screenRectOf(slider);
    const float fraction = 6.6f / static_cast<float>(m.map_names.size() - 1);
    player.click(player.pointer().scaler().toWindow(engine::vec2{r.x + r.width * fraction, r.center().y}));
    engine.runFrames(2, 1.0 / 60.0);
    EXPECT_EQ(slider.findChild("Label")->getComponent<ui::Text>()->text,
              m.map_names[6]);  // the value truncated
    for (std::size_t k = 0; k < m.map_names.size(); ++k)
        EXPECT_EQ(m.chatbotctas[k]->children().front()->activeInHierarchy(), k == 7) << k;  // rounded
    EXPECT_TRUE(player.layoutFaults().empty()) << ::testing::PrintToString(player.layoutFaults());
}

}  // namespace
}  // namespace menutest

namespace menutest {
namespace {

// Without a web client the bundle cannot come: the menu stays, says so,
// and the next try goes through the queue again.
TEST_F(MenuTest, AFailedDownloadLeavesTheMenuUsable) {
    start();
    press("mainmenu_panel/speedrunButton");
    // The map's button lies on this tab, so the tab has to be opened before the button can be
    // pressed.
    press("bhopspeed_panel/tabToggles/tab_5");
    press("bhopspeed_panel/tab_5/kzarg_grassland");
    // Gives the queued download a few frames to be tried and to fail before the result is checked.
    engine.runFrames(5, 1.0 / 60.0);
    EXPECT_EQ(engine.scenes().active().name, "menu");
    EXPECT_FALSE(engine.scenes().loadPending());
    ASSERT_TRUE(shown("downloadFailed"));
    // The message has to name the map that could not be fetched.
    EXPECT_NE(textAt("downloadFailed/card/message").find("kzarg_grassland"), std::string::npos);
    press("downloadFailed/card/okButton");
    EXPECT_FALSE(shown("downloadFailed"));
    EXPECT_TRUE(shown("bhopspeed_panel"));
}

}  // namespace
}  // namespace menutest

namespace menutest {
namespace {

TEST_F(MenuTest, SearchFieldFiltersTheListsEntries) {
    start();
    press("mainmenu_panel/classicButton");
    auto* field = at("bhopclassic_panel/searchField").getComponent<ui::InputField>();
    ASSERT_NE(field, nullptr);
    field->click();
    // The filter works on the start of the names here: "bhop_blocks" stays and "bhop_first" goes,
    // with no frame run in between.
    field->setText("bhop_b");
    EXPECT_TRUE(shown("bhopclassic_panel/tab_0/bhop_blocks"));
    EXPECT_FALSE(shown("bhopclassic_panel/tab_0/bhop_first"));
    // Checks the entry's own flag, because shown() would also depend on its tab, and tab_2 isn't
    // the open one.
    EXPECT_TRUE(at("bhopclassic_panel/tab_2/bhop_brk").activeSelf());  // on its tab, too
    // An empty search hides nothing, so the entry filtered out before has to return.
    field->setText("");
    EXPECT_TRUE(shown("bhopclassic_panel/tab_0/bhop_first"));
}

}  // namespace
}  // namespace menutest

namespace menutest {
namespace {

// The economy's panels open in place of the main page (read over the plain
// backdrop, not through the dimmed menu) and the back key closes them, the
// main page back; cloud save has a page of its own with its two buttons.
TEST_F(MenuTest, EconomyPanelsAndCloudSaveOpenFromTheMainPage) {
    start();
    auto* keys = engine.findObjectOfType<menuBackKey>();
    ASSERT_NE(keys, nullptr);
    const struct {
        const char* button;
        const char* panel;
    } opens[] = {{"shopButton", "Economy/ShopPanel"},
                 {"casesButton", "Economy/CasePanel"},
                 {"inventoryButton", "Economy/InventoryPanel"}};
    for (const auto& o : opens) {
        SCOPED_TRACE(o.button);
        press(std::string("mainmenu_panel/") + o.button);
        engine.runFrame(1.0 / 60.0);
        EXPECT_TRUE(shown(o.panel));
        EXPECT_FALSE(shown("mainmenu_panel"));
        keys->back();
        engine.runFrame(1.0 / 60.0);
        EXPECT_FALSE(shown(o.panel));
        EXPECT_TRUE(shown("mainmenu_panel"));
        EXPECT_FALSE(engine.quitRequested());
    }
    press("mainmenu_panel/cloudButton");
    EXPECT_TRUE(shown("cloudPanel/cloudSaveButton"));
    EXPECT_TRUE(shown("cloudPanel/cloudLoadButton"));
    EXPECT_FALSE(shown("mainmenu_panel"));
    keys->back();
    EXPECT_TRUE(shown("mainmenu_panel"));
}

}  // namespace
}  // namespace menutest
