// The lobby on the real menu screens: a room-list update moves the busiest
// map's entry to the top of its tab on screen (a tap there plays it), going
// online without sign-in shows the notice, and the all-rooms page lists
// rooms whose rows record the chosen room and map.
#include "MenuFixture.h"

#include "multiplayer/multiplayerManager.h"
#include "platform/ui/PointerDispatcher.h"
#include "platform/ui/Rect.h"

namespace menutest {
namespace {

engine::vec2 centreOf(engine::GameObject& o) {
    return ui::screenRectOf(o).center();
}

TEST_F(MenuTest, TheBusiestMapMovesToTheTopOfItsTabOnScreen) {
    menuManager& m = start();
    provider->signedIn = true;
    press("mainmenu_panel/onlineClassicButton");
    ASSERT_TRUE(shown("bhopHost_panel"));
    auto* lobby = engine.findObjectOfType<multiplayerManager>(true);
    ASSERT_NE(lobby, nullptr);
    EXPECT_TRUE(shown("loading_panel"));  // connecting covers the list
    lobby->onJoinedLobby();
    EXPECT_FALSE(shown("loading_panel"));
    auto entry = [&](std::size_t i) -> engine::GameObject& { return *m.online_mp[i]->gameObject().parent(); };
    const ui::Rect first = ui::screenRectOf(entry(0)), second = ui::screenRectOf(entry(1));
    const std::string busiest = m.map_names[3], next = m.map_names[1];

    rooms::RoomInfo a{busiest, 5, 100, true, true, {}, false}, b{next, 2, 100, true, true, {}, false};
    lobby->onRoomListUpdate({b, a});
    EXPECT_EQ(m.online_mp[3]->text, "Players: 5");
    EXPECT_EQ(ui::screenRectOf(entry(3)), first);   // the busiest where the first entry was
    EXPECT_EQ(ui::screenRectOf(entry(1)), second);  // then the next busiest
    EXPECT_NE(ui::screenRectOf(entry(0)), first);   // the idle first map moved down
    // A finger on the top place lands on the busiest map's button.
    ui::PointerDispatcher pointer(engine);
    EXPECT_EQ(pointer.hitTest(first.center()), entry(3).getComponent<ui::Selectable>());
}

TEST_F(MenuTest, GoingOnlineWithoutSignInShowsTheNotice) {
    start();
    provider->signedIn = false;
    press("mainmenu_panel/raceButton");
    ASSERT_TRUE(shown("onlineError"));
    EXPECT_FALSE(shown("loading_panel"));
    ui::PointerDispatcher pointer(engine);
    const engine::vec2 ok = centreOf(at("onlineError/card/okButton"));
    pointer.dispatch(1, ok, ui::PointerPhase::Down);
    pointer.dispatch(1, ok, ui::PointerPhase::Up);
    EXPECT_FALSE(shown("onlineError"));
}

TEST_F(MenuTest, TheAllRoomsPageRecordsTheRoomARowChooses) {
    start();
    provider->signedIn = true;
    press("mainmenu_panel/raceButton");
    press("race_panel/allRoomsButton");
    ASSERT_TRUE(shown("rooms_panel"));
    EXPECT_FALSE(shown("race_panel"));
    // A row as the list builds it, for a spectator room of bhop_cave.
    engine::GameObject* row = engine.instantiate(multiplayerManager::kRoomSlotResource, {}, engine::identityQuat());
    ASSERT_NE(row, nullptr);
    row->setParent(&at("rooms_panel/content_slot"), false);
    row->setName("bhop_cave");
    row->children()[multiplayerManager::kRoomMapElement]->setName("bhop_cave");
    row->getComponent<ui::RectTransform>()->place({0.5f, 0.0f}, {0.0f, 170.0f}, {1500.0f, 100.0f}, {0.5f, 0.5f});
    engine.runFrame(1.0 / 60.0);
    ui::PointerDispatcher pointer(engine);
    const engine::vec2 c = centreOf(*row);
    pointer.dispatch(1, c, ui::PointerPhase::Down);
    pointer.dispatch(1, c, ui::PointerPhase::Up);
    EXPECT_EQ(Globals::MP_SpectatorViewRoom, "bhop_cave");
    EXPECT_EQ(Globals::MP_SpectatorViewMap, "bhop_cave");
    EXPECT_EQ(textAt("rooms_panel/roomsChosen"), "Chosen: bhop_cave (bhop_cave)");
    press("rooms_panel/backButton");
    EXPECT_TRUE(shown("race_panel"));
}

}  // namespace
}  // namespace menutest
