// The lobby and the room screens over the real room service: per-map
// counters, the race list with a masked title and locked rooms (one made
// by an older client that put the password into "map"), and the join
// screen reading back what the lobby wrote.
#include "core/Globals.h"
#include "multiplayer/LobbyRules.h"
#include "multiplayer/RoomModel.h"
#include "multiplayer/RoomScreens.h"
#include "multiplayer/multiplayerManager.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/WidgetFactory.h"
#include "remote/ExcelParser.h"
#include "tests/rooms/RoomFixture.h"

using namespace multiplayer;
using testutil::Peer;

namespace {

struct Lobby : testutil::RoomFixture {
    std::vector<rooms::RoomInfo> list;

    // Five peers in four rooms, a sixth watching the lobby.
    void SetUp() override {
        auto race = [](const std::string& map, const std::string& password) {
            return onlineRoomOptions(map, 10.0, password);
        };
        Peer& a = connect("a");
        Peer& b = connect("b");
        enter(a, "bhop_blocks", race("bhop_blocks", ""));
        enter(b, "bhop_blocks", race("bhop_blocks", ""));
        enter(connect("c"), "bhop_cave_speed", race("bhop_cave", ""));
        enter(connect("d"), "test_myxyzroom", race(mapText(RoomKind::Race, "bhop_blocks", "speed_blocks"), "pw"));
        enter(connect("e"), "test_open", race(mapText(RoomKind::Race, "bhop_cave", "bhop_cave"), ""));
        // An older client: the password in "map" and nowhere else.
        enter(connect("f"), "test_zold", race("bhop_blocks:bhop_blocksprivate:oldpw", ""));
        Peer& watcher = connect("w");
        ASSERT_TRUE(until([&] {
            const auto& l = watcher.heard.lastList;
            return l.size() == 5 && std::any_of(l.begin(), l.end(), [](const auto& r) {
                       return r.name == "bhop_blocks" && r.playerCount == 2;
                   });
        }));
        list = watcher.heard.lastList;
    }
};

}  // namespace

TEST_F(Lobby, CountsPlayersPerMapInBothLists) {
    const std::vector<std::string> maps = {"bhop_cave", "bhop_blocks", "bhop_first"};
    // Rooms are counted by name and not by the map they run: "bhop_cave" stays at 0 here although
    // both its speed room and the race "test_open" play on it.
    EXPECT_EQ(mapCounts(list, maps, ""), (std::vector<int>{0, 2, 0}));
    // With the suffix the same list gives the other counter: "bhop_cave_speed" now counts for
    // "bhop_cave", and the two players in plain "bhop_blocks" don't.
    EXPECT_EQ(mapCounts(list, maps, kSpeedRoomSuffix), (std::vector<int>{1, 0, 0}));
    // An empty room list still gives one number per map, so callers can index the result by map.
    EXPECT_EQ(mapCounts({}, maps, ""), (std::vector<int>{0, 0, 0}));
}

TEST_F(Lobby, TheRaceListMasksTitlesAndShowsLocksButNoPassword) {
    const auto races = raceList(list, "xyz");
    ASSERT_EQ(races.size(), 3u);
    EXPECT_EQ(races[0].title, "myxyzroom");
    EXPECT_EQ(races[0].maskedTitle, "my***room");
    EXPECT_EQ(races[0].scene, "bhop_blocks");
    EXPECT_EQ(races[0].modeText, "speed_blocks");
    EXPECT_TRUE(races[0].locked);
    EXPECT_EQ(races[1].title, "open");
    EXPECT_FALSE(races[1].locked);
    EXPECT_EQ(races[2].scene, "bhop_blocks");  // the older form reads for map and mode
    EXPECT_EQ(races[2].modeText, "bhop_blocks");
    EXPECT_TRUE(races[2].locked) << "the service kept the older client's password";
    // The service says which rooms are locked and never what opens them.
    for (const auto& r : list) {
        EXPECT_EQ(r.hasPassword, r.name == "test_myxyzroom" || r.name == "test_zold") << r.name;
        for (const auto& [k, v] : r.customProperties) {
            EXPECT_EQ(v.find("pw"), std::string::npos) << r.name << " " << k << " = " << v;
            EXPECT_EQ(v.find("private"), std::string::npos) << r.name << " " << k << " = " << v;
        }
    }
    // The older client's room opens with the password it put into "map".
    Peer& g = connect("g");
    ASSERT_TRUE(g->joinRoom("test_zold", "oldpw"));
    ASSERT_TRUE(until([&] { return g->inRoom(); }));
    EXPECT_EQ(g->currentRoom()->customProperties.at("map"), "bhop_blocks:bhop_blocks");
}

TEST_F(Lobby, TheManagerFillsCountersAndRaceSlotsThatTheJoinScreenReadsBack) {
    engine::Engine& e = engine_;
    engine::GameObject& canvas = ui::makeCanvas(e, "menuCanvas");
    const RoomScreens screens = buildRoomScreens(e, canvas);

    engine::GameObject& holder = e.createObject("multiplayerManager");
    auto& lobby = holder.addComponent<multiplayerManager>();
    lobby.map_names = {"bhop_cave", "bhop_blocks", "bhop_first"};
    engine::GameObject& tab = ui::makeRect(e, "tab", canvas, ui::Placement::fill());
    for (const auto& name : lobby.map_names) {
        engine::GameObject& entry = ui::makeRect(e, name, tab, ui::Placement::fill());
        lobby.online_mp.emplace_back(ui::makeText(e, "online", entry, ui::Placement::fill(), "old").getComponent<ui::Text>());
    }
    lobby.race_panel = screens.race_panel;
    lobby.race_notrooms = screens.race_notrooms;
    engine::GameObject& config = e.createObject("ExcelParser");
    config.setActive(false);  // a stand-in holding the downloaded key
    auto& parser = config.addComponent<remote::ExcelParser>();
    parser.configkeys = {{"TitleConstraints", {"xyz&"}}};  // the empty entry masks nothing
    lobby.EP = &parser;
    settle(2);

    lobby.onRoomListUpdate(list);
    EXPECT_EQ(lobby.online_mp[0]->text, "");
    EXPECT_EQ(lobby.online_mp[1]->text, "Players: 2");
    EXPECT_EQ(tab.children()[0]->name(), "bhop_blocks");  // busiest first
    EXPECT_EQ(tab.children()[1]->name(), "bhop_cave");

    ASSERT_EQ(screens.race_panel->children().size(), 4u);  // header + three slots
    engine::GameObject& locked = *screens.race_panel->children()[1];
    EXPECT_EQ(locked.findChild("mapinf")->children()[0]->children()[0]->getComponent<ui::Text>()->text, "my***room");
    EXPECT_TRUE(locked.findChild("password")->activeSelf());
    EXPECT_EQ(locked.findChild("password")->children()[0]->getComponent<ui::Text>()->text, "Locked") << "never the password";
    EXPECT_FALSE(screens.race_panel->children()[2]->findChild("password")->activeSelf());
    EXPECT_FALSE(screens.race_notrooms->activeSelf());

    const RaceChoice choice = readRaceSlot(locked);
    EXPECT_EQ(choice.curroomname, "myxyzroom");  // the real title, not the masked one
    EXPECT_TRUE(choice.locked);
    EXPECT_EQ(choice.curroompas, "") << "the slot holds no password to read";
    EXPECT_EQ(choice.curroomap, "bhop_blocks");
    EXPECT_EQ(choice.roomMode, 1);
    EXPECT_EQ(joinRace(choice), "bhop_blocks");
    EXPECT_EQ(Globals::raceRoomName, "test_myxyzroom");
    EXPECT_EQ(Globals::raceMap, "speed_blocks");

    // A shorter list hides surplus slots and reuses them later.
    lobby.onRoomListUpdate({});
    EXPECT_FALSE(locked.activeSelf());
    EXPECT_TRUE(screens.race_notrooms->activeSelf());
    EXPECT_EQ(lobby.online_mp[1]->text, "");
}

TEST(RoomScreens, CreatingASpeedRaceStoresTheSpeedNameAndLoadsTheMapScene) {
    EXPECT_EQ(createRace("my room", "", "bhop_marevtil", 1), "bhop_marevtil");
    // The speed name is not always the scene name with another prefix: "bhop_marevtil" goes with
    // "speed_marvetil", spelt differently. Both spellings have to stay as they are.
    EXPECT_EQ(Globals::raceMap, "speed_marvetil");
    EXPECT_EQ(Globals::raceRoomName, "test_my room");
    EXPECT_EQ(Globals::raceresettime, -1.0f);
    EXPECT_EQ(createRace("r", "pw", "bhop_blocks", 0), "bhop_blocks");
    EXPECT_EQ(Globals::raceMap, "bhop_blocks");
    // The first call stored an empty password, so this shows that each new race replaces the
    // values of the last one.
    EXPECT_EQ(Globals::racePass, "pw");
}

TEST(LobbyEntry, GoingOnlineWithoutSignInRaisesTheErrorAndDoesNotConnect) {
    engine::Engine e;
    // Drops a client that an earlier test may have installed. rooms::client() must still return
    // one afterwards, since the last check asks for its state.
    rooms::setClient(nullptr);
    engine::GameObject& holder = e.createObject("multiplayerManager");
    auto& lobby = holder.addComponent<multiplayerManager>();
    int errors = 0;
    lobby.error_func.addListener([&] { ++errors; });
    e.runFrame(1.0 / 60);
    // No sign-in was set up, so the call must stop at the error: the listener runs exactly once
    // and the room client stays disconnected.
    lobby.multiplayerEnter();
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(rooms::client().state(), rooms::ClientState::Disconnected);
}
