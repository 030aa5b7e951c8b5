// The menu's start-up on the real menu scene: first-run seeding, the
// one-time record reset, the control scheme marks and the list reopened
// for the mode the player comes back from.
#include "tests/frontend/MenuFixture.h"

#include "core/MapCatalogue.h"
#include "core/PrefKeys.h"
#include "core/Settings.h"
#include "frontend/MenuRules.h"
#include "frontend/Sunchronization.h"

namespace menutest {
namespace {

// The two solo lists come first, then the two online ones; each has its own tabs and tab toggles
// under the same child names, which lets selectedTab() work on any of them.
const char* const kLists[] = {"bhopclassic_panel", "bhopspeed_panel", "bhopHost_panel", "speedHost_panel"};

// The tab shown and the tab toggle on in one list; -1 when no tab is shown.
int selectedTab(MenuTest& t, const std::string& list) {
    int shownTab = -1;
    for (int k = 0; k < scenes::kMapTabs; ++k) {
        const std::string tab = list + "/tab_" + std::to_string(k);
        if (t.at(tab).activeSelf()) {
            if (shownTab != -1) return -2;  // two tabs shown
            shownTab = k;
        }
        // The toggle is compared for hidden tabs too, so a result of 0 or more means that exactly
        // one tab is shown and that its toggle is the only one on. The negative codes keep the
        // kinds of failure apart in the test output.
        const bool toggleOn = t.toggleAt(list + "/tabToggles/tab_" + std::to_string(k)).isOn();
        if (toggleOn != t.at(tab).activeSelf()) return -3;  // toggle and tab disagree
    }
    return shownTab;
}

TEST_F(MenuTest, FirstStartOnAnEmptyStoreSeedsEverythingAndShowsTheMainPage) {
    menuManager& m = start();
    using namespace core::keys;
    const struct {
        const char* key;
        float value;
    } floats[] = {{kSensitivity, 3.0f}, {kFieldOfView, 60.0f}, {kCameraTilt, 30.0f}};
    for (const auto& f : floats) {
        EXPECT_TRUE(store().hasKey(f.key)) << f.key;
        EXPECT_EQ(store().getFloat(f.key, -1.0f), f.value) << f.key;
    }
    const struct {
        const char* key;
        int value;
    } ints[] = {{kShowHands, 1},        {kShowFPS, 0},         {kCurrInvID, 1},        {kCurrInvIDGloves, 1},
                {kCurrInvSlot, 0},      {kCurrInvSlotGloves, 0}, {kInvKnivesCount, 1}, {kInvGlovesCount, 1},
                {kQuality, 2},          {kEnableChat, 0},      {kUseSwipe, 1},         {kUseGyro, 0},
                {kEnableSound, 0},      {kEnableSoundSp1, 0},  {kEnableSpeed, 1},      {kEnableVibro, 0},
                {kEnableAutoR, 0},      {kUseButtons, 1},      {kUseJoystick, 0},      {kSync, 1},
                {kBpoints, 0},          {kCasesI_count, 1},    {kCasesIV_count, 1}};
    for (const auto& i : ints) {
        EXPECT_TRUE(store().hasKey(i.key)) << i.key;
        EXPECT_EQ(store().getInt(i.key, -1), i.value) << i.key;
    }
    std::vector<int> inventory(50, 0);
    inventory[0] = 1;
    EXPECT_EQ(store().getIntArray(kKnivesSlotsID), inventory);
    EXPECT_EQ(store().getIntArray(kGlovesSlotsID), inventory);
    EXPECT_EQ(store().getString(kKnivesSlotsID).size(), 268u);
    // The sign-in scene seeds its own key; the rank display beside the menu its.
    EXPECT_FALSE(store().hasKey(kUseGPGS));
    EXPECT_EQ(store().getInt(kRank, -1), 0);

    ASSERT_EQ(m.map_names.size(), 50u);
    for (const std::string& map : m.map_names) {
        EXPECT_TRUE(store().hasKey(map)) << map;
        EXPECT_TRUE(store().hasKey(map + "_sp")) << map;
    }
    for (const auto* list : {&m.records, &m.records_sp, &m.records_mp, &m.records_mpsp}) {
        ASSERT_EQ(list->size(), 50u);
        for (const auto& text : *list) EXPECT_EQ(text->text, "not played");  // never "0.00 s"
    }

    EXPECT_TRUE(shown("mainmenu_panel"));
    for (const char* list : kLists) {
        EXPECT_FALSE(shown(list)) << list;
        EXPECT_EQ(selectedTab(*this, list), 0) << list;
    }
    EXPECT_TRUE(m.check_buttons->activeSelf());
    EXPECT_FALSE(m.check_joystick->activeSelf());
    EXPECT_FALSE(m.selectControls->activeSelf());
    EXPECT_EQ(engine.time().timeScale(), 1.0);
}

TEST_F(MenuTest, StartUpFillsTheSynchronisationListsInBoardOrder) {
    menuManager& m = start();
    const auto& l = m.syncLists;
    // The lists run in parallel: the 50 classic boards come first, then the 50 speedrun boards in
    // the same map order. Map i therefore sits at i and i + 50; the last map is at 49 under its
    // own name and at 99 with "_sp".
    ASSERT_EQ(l.mapids.size(), 100u);
    ASSERT_EQ(l.mapnames.size(), 100u);
    ASSERT_EQ(l.iosmapids.size(), 100u);
    const std::string& first = m.map_names[0];
    EXPECT_EQ(l.mapids[0], core::get_MapID(first));
    EXPECT_EQ(l.mapids[50], core::get_MapIDSpeed(first));
    EXPECT_EQ(l.mapnames[49], m.map_names[49]);
    EXPECT_EQ(l.mapnames[99], m.map_names[49] + "_sp");
    EXPECT_EQ(l.iosmapids[50], core::replace_MapID(first));
    for (const std::string& id : l.mapids) EXPECT_TRUE(core::isLeaderboardId(id)) << id;

    // Handed to record synchronisation, which calls the menu back when done.
    auto* sync = m.SyncronizatorObj->getComponent<Sunchronization>();
    ASSERT_NE(sync, nullptr);
    EXPECT_EQ(sync->mapids, l.mapids);
    EXPECT_EQ(sync->mapnames, l.mapnames);
    EXPECT_EQ(sync->iosmapids, l.iosmapids);
    // The label still shows the old record after this write. Calling the callback by hand, as a
    // finished synchronisation would, must make the menu read the store again and show 4.50 s.
    store().setFloat(m.map_names[0], 4.5f);
    ASSERT_TRUE(sync->UpdateStatRecords);
    sync->UpdateStatRecords();
    EXPECT_EQ(m.records[0]->text, "4.50 s");
}

TEST_F(MenuTest, SynchronisingWhileNotSignedInShowsWhy) {
    start();
    press("mainmenu_panel/syncButton");
    EXPECT_TRUE(shown("syncPanel/about"));
    press("syncPanel/syncStart");
    EXPECT_TRUE(shown("syncPanel/error"));
    EXPECT_FALSE(shown("syncPanel/about"));
    EXPECT_FALSE(shown("syncPanel/SyncronizatorObj"));  // the progress hides itself
}

TEST_F(MenuTest, RecordsAreResetOnceWhenSyncIsMissing) {
    // These records are written before the menu starts and without a Sync key, which is the state
    // that triggers the reset. Starting the menu zeroes both and stores Sync as 1, so the reset
    // cannot run again.
    store().setFloat("bhop_first", 12.5f);
    store().setFloat("bhop_first_sp", 9.25f);
    start();
    EXPECT_EQ(store().getFloat("bhop_first", -1.0f), 0.0f);
    EXPECT_EQ(store().getFloat("bhop_first_sp", -1.0f), 0.0f);
    EXPECT_EQ(store().getInt("Sync"), 1);

    // A record set later survives the next visit of the menu.
    store().setFloat("bhop_first", 11.0f);
    // The same store is used again, now with Sync at 1, so this second start must leave the 11.0
    // alone and show it in the list.
    engine.scenes().loadNow("menu");
    engine.runFrame(1.0 / 60.0);
    EXPECT_EQ(store().getFloat("bhop_first"), 11.0f);
    EXPECT_EQ(textAt("bhopclassic_panel/tab_0/bhop_first/record"), "11.00 s");
}

TEST_F(MenuTest, ControlSchemeMarksFollowTheStoredKeys) {
    struct Case {
        const char* name;
        // -1 means the key is not written at all, which differs from a stored 0: the menu has to
        // fill in the missing key as well as choose a scheme.
        int buttons, joystick;  // -1: missing
        int buttonsAfter, joystickAfter;
        bool buttonsMark;
    };
    // A stored joystick of 1 decides the mark, whatever the buttons key says. If neither scheme is
    // on, buttons become the default: buttons 0 with joystick missing ends as 1 and 0. With both
    // at 1 neither key is rewritten; only the mark settles it.
    const Case cases[] = {
        {"neither stored", -1, -1, 1, 0, true}, {"both 0", 0, 0, 1, 0, true},
        {"only buttons 0", 0, -1, 1, 0, true},  {"joystick", 0, 1, 0, 1, false},
        {"buttons", 1, 0, 1, 0, true},          {"both 1: joystick wins", 1, 1, 1, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case's start has written both keys, so without this wipe a "missing" case
        // would find them present.
        store().deleteAll();
        if (c.buttons >= 0) store().setInt("useButtons", c.buttons);
        if (c.joystick >= 0) store().setInt("useJoystick", c.joystick);
        menuManager& m = start();
        EXPECT_EQ(store().getInt("useButtons"), c.buttonsAfter);
        EXPECT_EQ(store().getInt("useJoystick"), c.joystickAfter);
        EXPECT_EQ(m.check_buttons->activeSelf(), c.buttonsMark);
        // Exactly one of the two marks may show, so the second expectation is the reverse of the
        // first.
        EXPECT_EQ(m.check_joystick->activeSelf(), !c.buttonsMark);
    }
}

// --- The list the player comes back to -------------------------------------------------------

struct ReopenCase {
    const char* name;
    // These are copied one by one into the Globals flags of the same meaning before the menu
    // starts.
    bool offline, speedrun, surf, race, host, viewer;
    int difficulty;
    const char* panel;      // the one panel shown
    const char* tabList;    // the list whose tab `difficulty` is selected; nullptr: none
    bool difficultyReset;
};

// The race rows also set the host flag and still expect only race_panel, so the race takes
// precedence over the host lists. Surf has no list of its own here: its row sets speedrun too and
// returns to bhopspeed_panel.
const ReopenCase kReopen[] = {
    {"classic solo, tab 2", true, false, false, false, false, false, 2, "bhopclassic_panel", "bhopclassic_panel", true},
    {"speedrun solo, tab 3", true, true, false, false, false, false, 3, "bhopspeed_panel", "bhopspeed_panel", true},
    {"surf solo comes back as speedrun", true, true, true, false, false, false, 1, "bhopspeed_panel", "bhopspeed_panel",
     true},
    {"classic host, tab 4", false, false, false, false, true, false, 4, "bhopHost_panel", "bhopHost_panel", true},
    {"speedrun host, tab 1", false, true, false, false, true, false, 1, "speedHost_panel", "speedHost_panel", true},
    {"classic viewer", false, false, false, false, false, true, 2, "bhopHost_panel", "bhopHost_panel", true},
    {"speedrun viewer", false, true, false, false, false, true, 2, "speedHost_panel", "speedHost_panel", true},
    {"classic race", false, false, false, true, true, false, 3, "race_panel", nullptr, true},
    {"speedrun race", false, true, false, true, true, false, 3, "race_panel", nullptr, true},
};

TEST_F(MenuTest, ReopensThePanelOfTheModeThePlayerCameFrom) {
    const char* const panels[] = {"mainmenu_panel", "bhopclassic_panel", "bhopspeed_panel", "bhopHost_panel",
                                  "speedHost_panel", "race_panel"};
    for (const ReopenCase& c : kReopen) {
        SCOPED_TRACE(c.name);
        // All the mode flags are assigned for each row, so nothing carries over from the row
        // before. They must be set ahead of start(), because the menu reads them while starting
        // up.
        Globals::isOffline = c.offline;
        Globals::isSpeedrun = c.speedrun;
        Globals::isSurfMode = c.surf;
        Globals::isRace = c.race;
        Globals::isMP_SpectatorHost = c.host;
        Globals::isMP_SpectatorView = c.viewer;
        Globals::difficulty = c.difficulty;
        start();
        // One comparison covers both directions: the expected panel must be shown and the other
        // five hidden.
        for (const char* p : panels) EXPECT_EQ(shown(p), std::string(p) == c.panel) << p;
        if (c.tabList) {
            EXPECT_EQ(selectedTab(*this, c.tabList), c.difficulty);
        } else {  // a race selects no tab: the online lists keep their built state
            // The race rows carry difficulty 3, so finding tab 0 here proves that the value was
            // not applied to the online lists.
            for (const char* list : {"bhopHost_panel", "speedHost_panel"}) EXPECT_EQ(selectedTab(*this, list), 0);
        }
        // The difficulty is used up by the return to the menu, also in the race rows, where it
        // selects no tab.
        EXPECT_EQ(Globals::difficulty, 0);
        // The mode manager cleared the flags after the menu read them.
        EXPECT_FALSE(Globals::isOffline || Globals::isSpeedrun || Globals::isRace || Globals::isMP_SpectatorHost ||
                     Globals::isMP_SpectatorView);
    }
}

TEST_F(MenuTest, AFreshStartKeepsTheChosenDifficulty) {
    // No mode flag is set here, so there is no list to return to: the 3 neither selects a tab nor
    // gets reset, in contrast to the cases above.
    Globals::difficulty = 3;
    start();
    EXPECT_TRUE(shown("mainmenu_panel"));
    EXPECT_EQ(selectedTab(*this, "bhopclassic_panel"), 0);
    EXPECT_EQ(Globals::difficulty, 3);
}

TEST(ReopenPlan, RowsAreTestedInTheTablesOrder) {
    using frontend::TabGroup;
    // Offline wins over the host flag; the host test comes before the viewer's.
    auto plan = frontend::reopenPlan({.isOffline = true, .isMP_SpectatorHost = true});
    EXPECT_EQ(plan.tabs, TabGroup::SPClassic);
    EXPECT_FALSE(plan.enterLobby);
    plan = frontend::reopenPlan({.isSpeedrun = true, .isRace = true, .isMP_SpectatorHost = true});
    // The panel fields have three states: true shows the panel, false hides it, and an empty
    // optional leaves it as the scene built it. The race row uses all three, and enters the lobby
    // without selecting a tab group.
    EXPECT_EQ(plan.race, std::optional<bool>(true));
    EXPECT_EQ(plan.speedHost, std::nullopt);  // stays hidden as built
    EXPECT_EQ(plan.bhopHost, std::optional<bool>(false));
    EXPECT_EQ(plan.tabs, TabGroup::None);
    EXPECT_TRUE(plan.enterLobby);
}

// Records keep two decimals and are rounded, so 12.346 becomes 12.35. Slider readouts drop
// trailing zeros instead, giving "3" for 3.0, and 0.1f must read "0.1" without the digits of its
// inexact binary value.
TEST(MenuTexts, RecordsAndSliderReadouts) {
    EXPECT_EQ(frontend::recordText(0.0f), "0.00 s");
    EXPECT_EQ(frontend::recordText(12.346f), "12.35 s");
    EXPECT_EQ(frontend::recordText(98.5f), "98.50 s");
    EXPECT_EQ(frontend::generalNumber(3.0f), "3");
    EXPECT_EQ(frontend::generalNumber(3.5f), "3.5");
    EXPECT_EQ(frontend::generalNumber(60.0f), "60");
    EXPECT_EQ(frontend::generalNumber(0.1f), "0.1");
}

}  // namespace
}  // namespace menutest

namespace menutest {
namespace {

TEST(MapButtonMode, EachListAndSurfToggleSetsItsOwnMode) {
    using frontend::MapList;
    struct Case {
        MapList list;
        bool surf;
        frontend::ModeHandler mode;
    } const cases[] = {
        {MapList::SPClassic, false, &modeManager::setMode_Offline},
        {MapList::SPClassic, true, &modeManager::setMode_Offline},  // no toggle there: no surf
        {MapList::SPSpeed, false, &modeManager::setMode_Speedrun},
        {MapList::SPSpeed, true, &modeManager::setMode_Surf},
        {MapList::MPClassic, false, &modeManager::setMode_MP_Spectator},
        {MapList::MPClassic, true, &modeManager::setMode_MP_Spectator},
        {MapList::MPSpeed, false, &modeManager::setMode_MP_SpectatorWatch},
        {MapList::MPSpeed, true, &modeManager::setMode_SurfMP},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(frontend::modeForMapButton(c.list, c.surf) == c.mode)
            << "list " << static_cast<int>(c.list) << " surf " << c.surf;
}

}  // namespace
}  // namespace menutest
