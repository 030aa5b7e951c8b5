// The race roster every peer keeps from the objects present: our own player
// first with " (you)", others in arrival order, viewers after the racers,
// a role switch moving a name between the lists, removals of one entry.
#include "SceneFixture.h"

#include "run/raceController.h"

using namespace scenetest;

TEST(RaceRoster, ArrivalsSwitchesAndDepartures) {
    SceneWorld w;
    ASSERT_TRUE(w.load());
    w.frames(1);
    raceController& race = *w.engine.findObjectOfType<raceController>(true);
    ASSERT_EQ(race.curplayers, std::vector<std::string>{Globals::nickname});  // our own player object
    race.spectatorArrived("vic", false);
    race.playerArrived("bea", false);
    race.spectatorArrived("cal", false);
    race.playerArrived("vic", false);  // vic switched to racing
    race.playerLeft("nobody");         // not listed: nothing changes
    race.spectatorArrived("bea", false);
    race.spectatorArrived("bea", false);  // the same nickname twice
    EXPECT_EQ(race.rosterText(), Globals::nickname + " (you)\nvic\ncal (spectator)\nbea (spectator)\nbea (spectator)\n");
    race.spectatorLeft("bea");  // one of the two
    race.playerLeft("vic");
    EXPECT_EQ(race.rosterText(), Globals::nickname + " (you)\ncal (spectator)\nbea (spectator)\n");
}
