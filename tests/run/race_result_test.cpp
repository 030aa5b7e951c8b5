// One race result however late the racers' words arrive: every peer waits
// for each racer's word on the race (its finish, or its report that it had
// not finished) and announces the smallest time (then the smallest
// nickname); the winner's own copy is paid once; a racer that leaves is not
// waited for, a silent one only up to the limit; a racer whose player reached
// us after the start is waited for too; a word delivered after the result is
// ignored.
#include "SceneFixture.h"

#include "platform/rooms/NetworkIdentity.h"
#include "platform/ui/Rect.h"
#include "run/raceController.h"

using namespace scenetest;

namespace {

struct Word {
    float after;       // seconds after our own finish that it arrives
    const char* from;  // bert or cleo
    const char* time;  // its finish; "" its report of no finish; "leaves": it leaves the room
};

void deliver(raceController& race, const Word& w) {
    auto* identity = race.gameObject().getComponent<rooms::NetworkIdentity>();
    const std::string time = w.time;
    if (time == "leaves")
        race.playerLeft(w.from);
    else if (time.empty())
        identity->deliver(rooms::RpcCall{"RaceReport", rooms::RpcArgs{std::string(w.from)}, 2});
    else
        identity->deliver(rooms::RpcCall{"RaceFinish", rooms::RpcArgs{std::string(w.from), time}, 2});
}

}  // namespace

TEST(RaceResult, EveryRacersWordDecidesOneWinnerPaidOnce) {
    const float wait = raceController::resultWait();
    struct Case {
        const char* what;
        std::vector<Word> words;
        const char* winner;  // nullptr: us
        const char* time;
        float announcedBy;   // seconds after our finish
        const char* late = nullptr;  // a racer whose player object reached us after the start
    } cases[] = {
        {"a better finish 3.5 s late", {{1.0f, "cleo", ""}, {3.5f, "bert", "19.5 s"}}, "bert", "19.5 s", 3.6f},
        {"a worse finish", {{0.5f, "cleo", ""}, {1.0f, "bert", "21 s"}}, nullptr, "20 s", 1.1f},
        {"an equal time: the smaller nickname", {{0.5f, "cleo", ""}, {2.0f, "bert", "20 s"}}, "bert", "20 s", 2.1f},
        {"two finishes out of order", {{0.2f, "cleo", "20.5 s"}, {2.5f, "bert", "19.9 s"}}, "bert", "19.9 s", 2.6f},
        {"a racer leaves without a word", {{0.5f, "cleo", ""}, {1.5f, "bert", "leaves"}}, nullptr, "20 s", 1.6f},
        {"a silent racer is waited for up to the limit", {{1.0f, "bert", "21 s"}}, nullptr, "20 s", wait + 0.1f},
        {"a word after the result is ignored", {{0.5f, "cleo", ""}, {0.5f, "bert", ""}, {3.0f, "bert", "19 s"}},
         nullptr, "20 s", 0.6f},
        {"a racer whose player reached us after the start", {{0.5f, "cleo", ""}, {3.5f, "bert", "19.5 s"}}, "bert",
         "19.5 s", 3.6f, "bert"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ModeFlags m;
        m.race = true;
        m.host = true;
        SceneWorld w(m);
        Globals::raceresettime = -1.0f;
        ASSERT_TRUE(w.load());
        w.firstTouch();
        raceController& race = *w.engine.findObjectOfType<raceController>();
        race.curplayers = {Globals::nickname, "bert", "cleo"};  // the three racers of the race
        if (c.late) std::erase(race.curplayers, std::string(c.late));
        const raceController::Tally before = raceController::tally;
        // 20 s into the running phase by the room's clock.
        race.racetimer = rooms::client().serverTime() - race.maxtime - 20.0;
        race.RaceBegin();
        if (c.late) race.playerArrived(c.late, false);
        w.frames(1);
        ASSERT_NEAR(Globals::Time, 20.0f, 0.05f);
        Globals::Time = 20.0f;  // "20 s" on the clock text
        w.bhop().fixedUpdate();
        const int bpBefore = Globals::points;
        w.bhop().Finish();

        // A frame at a time, the words at their delays, up to 2 s past the limit.
        std::size_t next = 0;
        int announcements = 0;
        float announcedAt = -1.0f;
        for (float waited = 0.0f; waited < wait + 2.0f; waited += static_cast<float>(kFrame)) {
            while (next < c.words.size() && c.words[next].after <= waited) deliver(race, c.words[next++]);
            const int racesBefore = raceController::tally.races;
            w.frames(1);
            if (raceController::tally.races != racesBefore) {
                ++announcements;
                announcedAt = waited;
            }
        }
        EXPECT_EQ(announcements, 1);
        EXPECT_NEAR(announcedAt, c.announcedBy, 0.1f);
        EXPECT_EQ(raceController::tally.races - before.races, 1);
        const std::string winner = c.winner ? c.winner : Globals::nickname;
        EXPECT_EQ(raceController::tally.winner, winner);
        EXPECT_EQ(Globals::raceWTime, c.time);
        EXPECT_EQ(raceController::tally.won - before.won, c.winner ? 0 : 1);
        EXPECT_EQ(Globals::points - bpBefore, c.winner ? 0 : 2 * 25);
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
