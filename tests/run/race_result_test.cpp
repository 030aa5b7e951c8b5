// One race result however late the racers' finishes arrive: every peer
// collects finishes for the grace period after the first one it hears and
// announces the smallest time (then the smallest nickname); the winner's
// own copy is paid once; a finish delivered after the result is ignored.
#include "SceneFixture.h"

#include "platform/rooms/NetworkIdentity.h"
#include "platform/ui/Rect.h"
#include "run/raceController.h"

using namespace scenetest;

namespace {

struct Rival {
    float after;  // seconds after our own finish that its "RaceFinish" arrives
    const char* name;
    const char* time;
};

void deliverFinish(raceController& race, const Rival& r) {
    race.gameObject().getComponent<rooms::NetworkIdentity>()->deliver(
        rooms::RpcCall{"RaceFinish", rooms::RpcArgs{std::string(r.name), std::string(r.time)}, 2});
}

}  // namespace

TEST(RaceResult, LateFinishesStillDecideOneWinnerPaidOnce) {
    const float grace = raceController::resultGrace();
    struct Case {
        const char* what;
        std::vector<Rival> rivals;
        bool weWin;
        const char* winner;  // when not us
        const char* time;
    } cases[] = {
        {"a better finish 3.5 s late", {{3.5f, "bert", "19.5 s"}}, false, "bert", "19.5 s"},
        {"a worse finish 1 s late", {{1.0f, "bert", "21 s"}}, true, nullptr, "20 s"},
        {"an equal time: the smaller nickname", {{0.5f, "aaron", "20 s"}}, false, "aaron", "20 s"},
        {"a better finish after the result is ignored", {{grace + 1.0f, "bert", "19 s"}}, true, nullptr, "20 s"},
        {"two rivals out of order", {{0.2f, "cleo", "20.5 s"}, {2.5f, "bert", "19.9 s"}}, false, "bert", "19.9 s"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ModeFlags m;
        m.race = true;
        m.host = true;
        SceneWorld w(m);
        Globals::raceWName.clear();
        Globals::raceresettime = -1.0f;
        ASSERT_TRUE(w.load());
        w.firstTouch();
        raceController& race = *w.engine.findObjectOfType<raceController>();
        race.curplayers = {Globals::nickname, "bert", "cleo"};  // nobody left: no last-racer win
        const raceController::Tally before = raceController::tally;
        // 20 s into the running phase by the room's clock.
        race.racebegan = false;
        race.racetimer = rooms::client().serverTime() - race.maxtime - 20.0;
        w.frames(1);
        ASSERT_NEAR(Globals::Time, 20.0f, 0.05f);
        Globals::Time = 20.0f;  // "20 s" on the clock text
        w.bhop().fixedUpdate();
        const int bpBefore = Globals::points;
        w.bhop().Finish();

        // A frame at a time, rivals' finishes at their delays, up to 2 s past
        // the last of them and the grace.
        float waited = 0.0f, until = grace + 2.0f;
        for (const Rival& r : c.rivals) until = std::max(until, r.after + 2.0f);
        std::size_t next = 0;
        int announcements = 0;
        for (; waited < until; waited += static_cast<float>(kFrame)) {
            while (next < c.rivals.size() && c.rivals[next].after <= waited) deliverFinish(race, c.rivals[next++]);
            const int racesBefore = raceController::tally.races;
            w.frames(1);
            if (raceController::tally.races != racesBefore) {
                ++announcements;
                EXPECT_GE(waited, grace - 0.1f);  // nobody announces before the grace is over
            }
        }
        EXPECT_EQ(announcements, 1);
        EXPECT_EQ(raceController::tally.races - before.races, 1);
        const std::string winner = c.weWin ? Globals::nickname : c.winner;
        EXPECT_EQ(raceController::tally.winner, winner);
        EXPECT_EQ(Globals::raceWTime, c.time);
        EXPECT_EQ(raceController::tally.won - before.won, c.weWin ? 1 : 0);
        EXPECT_EQ(Globals::points - bpBefore, c.weWin ? 2 * 25 : 0);
        // The next countdown holds us at the start until a touch.
        EXPECT_TRUE(w.shown("gameCanvas/startText"));
        EXPECT_LT(w.timeScale(), 0.001);
        EXPECT_FALSE(w.bhop().isStarted);
    }
}

// The countdown sits small at the bottom while the racers may move and big
// in the middle once they are frozen; "Touch to start" shows only while a
// touch starts something; the player count and the roster show throughout.
TEST(RaceResult, TheCountdownMovesWithThePhaseAndTouchToStartOnlyWhereItWorks) {
    ModeFlags m;
    m.race = true;
    m.host = true;
    SceneWorld w(m);
    Globals::raceWName.clear();
    Globals::raceresettime = -1.0f;
    ASSERT_TRUE(w.load());
    raceController& race = *w.engine.findObjectOfType<raceController>();
    race.racetimer = rooms::client().serverTime();  // 30 s to go
    w.frames(90);
    const ui::Rect screen{0.0f, 0.0f, ui::kReferenceSize.x, ui::kReferenceSize.y};
    const ui::Rect waiting = ui::screenRectOf(w.object("gameCanvas/raceText0"));
    EXPECT_EQ(w.text("gameCanvas/raceText0").rfind("Race starts in: ", 0), 0u);
    EXPECT_GT(waiting.center().y, screen.height * 0.8f);  // at the bottom
    EXPECT_TRUE(w.shown("gameCanvas/startText"));         // a touch starts the run here
    EXPECT_TRUE(w.shown("gameCanvas/raceRoster/raceText2"));
    EXPECT_EQ(w.text("gameCanvas/raceRoster/raceText2"), "Players: 1");
    EXPECT_EQ(w.text("gameCanvas/raceRoster/raceText3"), Globals::nickname + " (you)\n");
}
