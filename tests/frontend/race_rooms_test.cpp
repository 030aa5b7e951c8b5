// The race page of the real menu: creating a race (name rules, mode, map)
// and joining one from a list row, open or locked (asking the real room
// service for the password).
#include "frontend/menuManager.h"
#include "multiplayer/RoomModel.h"
#include "multiplayer/RoomScreens.h"
#include "platform/rooms/OnlineRoomClient.h"
#include "server/rooms/RoomServer.h"
#include "tests/server/TestServer.h"
#include "multiplayer/multiplayerManager.h"
#include "remote/ExcelParser.h"
#include "tests/frontend/MenuFixture.h"

namespace menutest {
namespace {

class RaceRooms : public MenuTest {
protected:
    void open() {
        start();
        press("mainmenu_panel/raceButton");
    }
    void type(const std::string& path, const std::string& text) {
        testutil::found(at(path).getComponent<ui::InputField>(), path + " is not an input field")
            .setText(text);
    }
    bool enabled(const std::string& path) {
        return testutil::found(at(path).getComponent<ui::Button>(), path + " is not a button").interactable;
    }
    // A row of the lobby's race list, filled as the lobby fills it.
    engine::GameObject& row(const std::string& title, const std::string& modeText, bool locked, const std::string& scene) {
        engine::GameObject& slot = testutil::found(
            engine.instantiate(multiplayerManager::kRaceSlotResource, {}, engine::identityQuat()),
            "no race row");
        slot.setParent(&at("race_panel/race_panel"), false);
        engine::GameObject& info = child(slot, "mapinf");
        label(*info.children().at(0)) = title;
        label(*info.children().at(1)->children().at(0)) = modeText;
        child(slot, "password").setActive(locked);
        label(child(slot, "roommap")) = scene;
        return slot;
    }
    static engine::GameObject& child(engine::GameObject& of, const std::string& path) {
        return testutil::found(of.findChild(path), "the race row has no " + path);
    }
    static std::string& label(engine::GameObject& o) {
        return testutil::found(o.getComponent<ui::Text>(), o.name() + " has no text").text;
    }
};

TEST_F(RaceRooms, ANewSpeedRaceChecksItsNameAndStartsOnTheChosenMap) {
    open();
    // Replaces the whole remote table with one row, so the result doesn't depend on the words
    // really configured. The & parts the words: "myxyzroom" is refused because it contains "xyz".
    if (auto* config = engine.findObjectOfType<remote::ExcelParser>()) {
        config->configkeys.clear();
        config->configkeys.push_back({"TitleConstraints", {"abc&xyz"}});
    }
    press("race_panel/newSpeedRace");
    EXPECT_TRUE(shown("createRoomPanel"));
    EXPECT_TRUE(Globals::isRace && Globals::isSpeedrun) << "the mode button sets the race mode";
    const struct {
        const char* name;
        bool accepted;
    } names[] = {{"", false}, {"myxyzroom", false}, {"myroom", true}};
    // The accepted name comes last because it stays in the field and is the one the room is
    // created with below.
    for (const auto& c : names) {
        type("createRoomPanel/createroom_NameField", c.name);
        EXPECT_EQ(enabled("createRoomPanel/createRoomButton"), c.accepted) << "\"" << c.name << "\"";
    }
    press("createRoomPanel/racePrevMap");  // from the first map back round to the last
    EXPECT_EQ(textAt("createRoomPanel/raceMapName"), "bhop_max");
    // The bound of 60 presses turns a map missing from the picker into a failed assertion instead
    // of an endless loop.
    for (int i = 0; i < 60 && textAt("createRoomPanel/raceMapName") != "bhop_marevtil"; ++i)
        press("createRoomPanel/raceNextMap");
    ASSERT_EQ(textAt("createRoomPanel/raceMapName"), "bhop_marevtil");
    type("createRoomPanel/createroom_PassField", "secret");
    press("createRoomPanel/createRoomButton");
    // The room name is stored with "test_" in front of what was typed; joining from a row adds the
    // same prefix to the row's title.
    EXPECT_EQ(Globals::raceRoomName, "test_myroom");
    EXPECT_EQ(Globals::racePass, "secret");
    EXPECT_EQ(Globals::raceMap, "speed_marvetil") << "a speed race travels under the speed name";
    EXPECT_EQ(Globals::raceresettime, -1.0f);
    EXPECT_TRUE(engine.scenes().loadPending()) << "and the map's own scene loads";
}

TEST_F(RaceRooms, AnOpenRoomIsJoinedAtOnce) {
    open();
    engine::GameObject& room = row("friends", "bhop_blocks", false, "bhop_blocks");
    room.getComponent<ui::Button>()->click();
    EXPECT_FALSE(shown("pass_win"));
    EXPECT_EQ(Globals::raceRoomName, "test_friends");
    EXPECT_EQ(Globals::raceMap, "bhop_blocks");
    EXPECT_TRUE(Globals::isRace && !Globals::isSpeedrun) << "a classic race";
    EXPECT_TRUE(engine.scenes().loadPending());
}

// The password is the room service's alone: the row shows a lock, the
// prompt asks the real service and joins only once it says yes.
TEST_F(RaceRooms, ALockedRoomAsksTheServiceAndOnlyTheRightPasswordJoins) {
    server::RoomServer service;
    server::RoomServerOptions options;
    options.port = 0;
    std::string error;
    ASSERT_TRUE(service.start(options, error)) << error;
    const rooms::OnlineSettings settings{.host = "127.0.0.1", .port = service.port(), .spawnRemoteObjects = false};
    rooms::OnlineRoomClient owner(settings);
    owner.connectUsingSettings(rooms::kGameVersion);
    rooms::setClient(std::make_unique<rooms::OnlineRoomClient>(settings));
    struct Restore {
        ~Restore() { rooms::setClient(nullptr); }
    } restore;
    rooms::client().connectUsingSettings(rooms::kGameVersion);
    ASSERT_TRUE(testutil::runFramesUntil(engine, [&] { return owner.inLobby() && rooms::client().inLobby(); }));
    owner.joinOrCreateRoom("test_club", multiplayer::onlineRoomOptions("bhop_blocks:speed_blocks", 1.0, "pw"));
    ASSERT_TRUE(testutil::runFramesUntil(engine, [&] { return owner.inRoom(); }));

    Globals::raceRoomName.clear();
    open();
    engine::GameObject& locked = row("club", "speed_blocks", true, "bhop_blocks");
    locked.getComponent<ui::Button>()->click();
    ASSERT_TRUE(shown("pass_win"));
    EXPECT_EQ(at("pass_win/room/row/roomname").getComponent<ui::InputField>()->text(), "club");
    EXPECT_FALSE(engine.scenes().loadPending());
    EXPECT_FALSE(enabled("pass_win/joinRoomButton")) << "nothing typed yet";
    auto caption = [&] { return textAt("pass_win/caption"); };

    type("pass_win/enteredpas", "PW");
    EXPECT_TRUE(enabled("pass_win/joinRoomButton")) << "only the service can tell";
    press("pass_win/joinRoomButton");
    EXPECT_EQ(caption(), multiplayer::PasswordCheck::kAsking);
    ASSERT_TRUE(testutil::runFramesUntil(engine, [&] { return caption() != multiplayer::PasswordCheck::kAsking; }));
    EXPECT_EQ(caption(), multiplayer::PasswordCheck::kWrong) << "exact, case-sensitive";
    EXPECT_FALSE(engine.scenes().loadPending()) << "a wrong password joins nothing";

    type("pass_win/enteredpas", "pw");
    press("pass_win/joinRoomButton");
    // The answer comes in a frame, and the map may load in that same frame.
    ASSERT_TRUE(testutil::runFramesUntil(engine, [&] { return Globals::raceRoomName == "test_club"; }));
    EXPECT_TRUE(engine.scenes().loadPending() || engine.scenes().active().name == "bhop_blocks");
    EXPECT_EQ(Globals::racePass, "pw") << "what the map scene joins with";
    EXPECT_EQ(Globals::raceMap, "speed_blocks");
    EXPECT_TRUE(Globals::isRace && Globals::isSpeedrun);
    owner.disconnect();
}

}  // namespace
}  // namespace menutest
