// The race page of the real menu: creating a race (name rules, mode, map)
// and joining one from a list row, with and without its password.
#include "frontend/menuManager.h"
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
    engine::GameObject& row(const std::string& title, const std::string& modeText, const std::string& password,
                            const std::string& scene) {
        engine::GameObject& slot = testutil::found(
            engine.instantiate(multiplayerManager::kRaceSlotResource, {}, engine::identityQuat()),
            "no race row");
        slot.setParent(&at("race_panel/race_panel"), false);
        engine::GameObject& info = child(slot, "mapinf");
        label(*info.children().at(0)) = title;
        label(*info.children().at(1)->children().at(0)) = modeText;
        label(*child(slot, "password").children().at(0)) = password;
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
    for (const auto& c : names) {
        type("createRoomPanel/createroom_NameField", c.name);
        EXPECT_EQ(enabled("createRoomPanel/createRoomButton"), c.accepted) << "\"" << c.name << "\"";
    }
    press("createRoomPanel/racePrevMap");  // from the first map back round to the last
    EXPECT_EQ(textAt("createRoomPanel/raceMapName"), "bhop_max");
    for (int i = 0; i < 60 && textAt("createRoomPanel/raceMapName") != "bhop_marevtil"; ++i)
        press("createRoomPanel/raceNextMap");
    ASSERT_EQ(textAt("createRoomPanel/raceMapName"), "bhop_marevtil");
    type("createRoomPanel/createroom_PassField", "secret");
    press("createRoomPanel/createRoomButton");
    EXPECT_EQ(Globals::raceRoomName, "test_myroom");
    EXPECT_EQ(Globals::racePass, "secret");
    EXPECT_EQ(Globals::raceMap, "speed_marvetil") << "a speed race travels under the speed name";
    EXPECT_EQ(Globals::raceresettime, -1.0f);
    EXPECT_TRUE(engine.scenes().loadPending()) << "and the map's own scene loads";
}

TEST_F(RaceRooms, AnOpenRoomIsJoinedAtOnce) {
    open();
    engine::GameObject& room = row("friends", "bhop_blocks", "", "bhop_blocks");
    room.getComponent<ui::Button>()->click();
    EXPECT_FALSE(shown("pass_win"));
    EXPECT_EQ(Globals::raceRoomName, "test_friends");
    EXPECT_EQ(Globals::raceMap, "bhop_blocks");
    EXPECT_TRUE(Globals::isRace && !Globals::isSpeedrun) << "a classic race";
    EXPECT_TRUE(engine.scenes().loadPending());
}

TEST_F(RaceRooms, AProtectedRoomAsksAndOnlyTheRightPasswordJoins) {
    open();
    engine::GameObject& locked = row("club", "speed_blocks", "pw", "bhop_blocks");
    locked.getComponent<ui::Button>()->click();
    ASSERT_TRUE(shown("pass_win"));
    EXPECT_EQ(at("pass_win/room/row/roomname").getComponent<ui::InputField>()->text(), "club");
    EXPECT_FALSE(engine.scenes().loadPending());
    type("pass_win/enteredpas", "PW");
    EXPECT_FALSE(enabled("pass_win/joinRoomButton")) << "exact, case-sensitive";
    press("pass_win/joinRoomButton");
    EXPECT_FALSE(engine.scenes().loadPending()) << "a wrong password does nothing";
    type("pass_win/enteredpas", "pw");
    EXPECT_TRUE(enabled("pass_win/joinRoomButton"));
    press("pass_win/joinRoomButton");
    EXPECT_EQ(Globals::raceRoomName, "test_club");
    EXPECT_EQ(Globals::racePass, "pw");
    EXPECT_EQ(Globals::raceMap, "speed_blocks");
    EXPECT_TRUE(Globals::isRace && Globals::isSpeedrun);
    EXPECT_TRUE(engine.scenes().loadPending());
}

}  // namespace
}  // namespace menutest
