// The finish: validity against "Min time", records per map and mode, rank,
// BP, the leaderboard report and the texts of the finish screen.
#include "SceneFixture.h"

#include "platform/engine/Log.h"
#include "run/RunTexts.h"
#include "run/raceController.h"

using namespace scenetest;

namespace {

// What a finish leaves behind in the store, the globals, the screen and the reports, copied right
// after Finish() so that a test can check it in one place.
struct Finished {
    float record;
    int rank, bp;
    std::string yourTime, bestTime, reward;
    bool cheatNotice;
    std::vector<std::pair<std::string, std::int64_t>> reports;
};

// Runs a complete finish with a chosen time. The key is the record key of the mode in use, and the
// old record is stored under it before the scene loads.
Finished finishAt(SceneWorld& w, float time, float storedRecord, const std::string& key) {
    prefs::store().setFloat(key, storedRecord);
    EXPECT_TRUE(w.load());
    w.firstTouch();
    w.frames(2);  // the HUD shows a time
    // Set only after the frames above, since the running clock would otherwise move it on.
    Globals::Time = time;
    w.frames(0);
    w.bhop().fixedUpdate();  // the HUD texts of this time, as the next physics step writes them
    w.bhop().Finish();
    // The values fill Finished by position, so their order must match its fields.
    return {prefs::store().getFloat(key),
            prefs::store().getInt("rank"),
            Globals::points,
            w.text("gameCanvas/finishScreen/yourTime"),
            w.text("gameCanvas/finishScreen/bestTime"),
            w.text("gameCanvas/finishScreen/reward"),
            w.shown("gameCanvas/cheatNotice"),
            w.isolation.services->reports};
}

}  // namespace

TEST(RunFinish, ValidityRecordsAndReward) {
    struct Case {
        const char* what;
        float time, stored;
        bool valid;
        float record;
        const char* bestTime;
    } cases[] = {
        {"equal to the minimum", 10.0f, 15.0f, false, 15.0f, "Your best: 15 s"},
        {"below the minimum", 9.5f, 0.0f, false, 0.0f, "Your best: none yet"},
        {"first record over a stored 0", 12.3456f, 0.0f, true, 12.35f, "Your best: 12.35 s"},
        {"better than the record", 11.0f, 13.5f, true, 11.0f, "Your best: 11 s"},
        {"worse than the record", 14.0f, 13.5f, true, 13.5f, "Your best: 13.5 s"},
    };
    for (const Case& c : cases) {
        SceneWorld w;
        w.isolation.services->signedIn = true;
        Finished f = finishAt(w, c.time, c.stored, kMapScene);
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(Globals::Finish);
        EXPECT_TRUE(w.shown("gameCanvas/finishScreen"));
        EXPECT_DOUBLE_EQ(w.timeScale(), engine::kPausedTimeScale);
        EXPECT_FLOAT_EQ(f.record, c.record);
        EXPECT_EQ(f.bestTime, c.bestTime);
        EXPECT_EQ(f.yourTime, "Your time: " + BHopController::secondsTextOf(c.time));
        EXPECT_EQ(f.rank, c.valid ? 1 : 0);
        EXPECT_EQ(f.bp, c.valid ? 25 : 0);
        EXPECT_EQ(f.reward, c.valid ? "You earned: 25 BP" : "You earned: 0 BP");
        EXPECT_EQ(f.cheatNotice, !c.valid);
        ASSERT_EQ(f.reports.size(), c.valid ? 1u : 0u);
        if (c.valid) {
            EXPECT_EQ(f.reports[0].first, core::set_MapID(kMapScene));
            EXPECT_EQ(f.reports[0].second, static_cast<std::int64_t>(c.time * 1000.0f));
        }
        EXPECT_EQ(prefs::store().getFloat(std::string(kMapScene) + "_sp"), 0.0f);
    }
}

// The board lists the run once it is reported: the finish screen's world
// record line reads the board again and shows it, not "-.--".
TEST(RunFinish, TheWorldRecordLineShowsTheRunTheBoardNowLists) {
    SceneWorld w;
    w.isolation.services->signedIn = true;
    prefs::store().setFloat(kMapScene, 0.0f);
    ASSERT_TRUE(w.load());
    w.frames(2);
    EXPECT_EQ(w.text("gameCanvas/finishScreen/worldRecord"), "WR: -.--");  // an empty board
    w.firstTouch();
    w.frames(2);
    Globals::Time = 12.3456f;
    w.frames(0);
    w.bhop().fixedUpdate();
    w.isolation.services->topScore = 12345;  // the board after the report
    w.bhop().Finish();
    w.frames(2);
    EXPECT_EQ(w.text("gameCanvas/finishScreen/worldRecord"), "WR: 12.35");
}

// The record is rounded to hundredths, but the report is made from the unrounded time; from the
// record it would be 12350.
TEST(RunFinish, ANewRecordOf12Point3456IsStoredAs12Point35AndReportedAs12345) {
    SceneWorld w;
    Finished f = finishAt(w, 12.3456f, 0.0f, kMapScene);
    EXPECT_FLOAT_EQ(f.record, 12.35f);
    ASSERT_EQ(f.reports.size(), 1u);
    EXPECT_EQ(f.reports[0].second, 12345);
    // Both values are exact in binary, so they are true halves: 12.5 hundredths go down to 12, and
    // 37.5 go up to 38.
    EXPECT_EQ(run::roundedRecord(0.125f), 0.12f);  // halves go to even
    EXPECT_EQ(run::roundedRecord(0.375f), 0.38f);
}

TEST(RunFinish, ASpeedrunUsesTheSpeedRecordKeyAndTheColumnsFiftyOn) {
    ModeFlags speedrun;
    speedrun.speedrun = true;
    SceneWorld w(speedrun);
    const std::string key = std::string(kMapScene) + "_sp";
    // A classic record to be left alone: 9 s would beat it if the two modes shared a key.
    prefs::store().setFloat(kMapScene, 50.0f);
    // Min time 8 and 40 BP in the speed column: 9 s is valid here, not in classic (10).
    Finished f = finishAt(w, 9.0f, 0.0f, key);
    EXPECT_FLOAT_EQ(f.record, 9.0f);
    EXPECT_EQ(f.bp, 40);
    EXPECT_EQ(f.reward, "You earned: 40 BP");
    EXPECT_EQ(prefs::store().getFloat(kMapScene), 50.0f);
    ASSERT_EQ(f.reports.size(), 1u);
    EXPECT_EQ(f.reports[0].first, core::set_MapIDSpeed(kMapScene));
}

// A missing minimum counts as 0, so 3 s is valid here although it would fail against 10. Record
// and rank still move; only the reward is 0.
TEST(RunFinish, WithoutANumberForTheMapAnyTimeCountsAndPaysNothing) {
    SceneWorld w;
    storeConfiguration({{kClassicColumn + 1, "10"}}, {{kClassicColumn + 1, "25"}});  // other maps only
    // Must exist before the finish to catch the message logged on the way.
    engine::log::Capture log;
    Finished f = finishAt(w, 3.0f, 0.0f, kMapScene);
    EXPECT_FLOAT_EQ(f.record, 3.0f);
    EXPECT_EQ(f.rank, 1);
    EXPECT_EQ(f.bp, 0);
    EXPECT_EQ(f.reward, "You earned: 0 BP");
    EXPECT_FALSE(f.cheatNotice);
    EXPECT_TRUE(log.contains("minimum of 0 and pays 0 BP")) << log.text();
}

TEST(RunFinish, RecordsSurviveInTheStoreFile) {
    // The process id keeps test runs at the same time from sharing a file.
    const std::string path =
        (std::filesystem::temp_directory_path() / ("run_finish_" + std::to_string(::getpid()) + ".sqlite"))
            .string();
    {
        SceneWorld w;
        // This store takes the place of the one in use, so the settings and the configuration are
        // written again into it.
        auto& store = prefs::installStore(prefs::PreferenceStore::open(path));
        store.setFloat("sensitivity", 3.0f);
        store.setInt("useButtons", 1);
        storeConfiguration({{kClassicColumn, "10"}}, {{kClassicColumn, "25"}});
        finishAt(w, 20.0f, 0.0f, kMapScene);
    }
    // Opened only after the block has ended the world that wrote the file, so the values are read
    // back from disk.
    auto reopened = prefs::PreferenceStore::open(path);
    EXPECT_FLOAT_EQ(reopened->getFloat(kMapScene), 20.0f);
    EXPECT_EQ(reopened->getInt("rank"), 1);
    EXPECT_EQ(reopened->getInt("bpoints"), 25);
    // Lets go of the store before its file is deleted.
    reopened.reset();
    std::filesystem::remove(path);
}

TEST(RunFinish, InARaceTheFinishGoesToTheRaceController) {
    struct Case {
        const char* what;
        bool waiting;
        float time;
        const char* notice;
        bool winner;
    } cases[] = {
        {"waiting phase", true, 0.0f, "Wait for start!", false},
        {"too fast", false, 5.0f, "Unreal time, try again!", false},
        // The win opens the next waiting phase; the winner's own finish must
        // not read as one made while waiting.
        {"valid", false, 20.0f, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ModeFlags m;
        m.race = true;  // a race on the local room: the controller's side of it
        SceneWorld w(m);
        Globals::raceresettime = -1.0f;
        ASSERT_TRUE(w.load());
        w.firstTouch();
        auto* race = w.engine.findObjectOfType<raceController>();
        ASSERT_NE(race, nullptr);
        race->racebegan = c.waiting;
        race->racingtimemain = c.time;
        w.frames(1);  // the run clock follows the race clock
        EXPECT_EQ(Globals::Time, c.time);
        w.bhop().fixedUpdate();
        const int bpBefore = Globals::points;
        w.bhop().Finish();
        EXPECT_EQ(race->racebegan, c.waiting || c.winner);  // a win opens the next waiting phase
        EXPECT_FALSE(w.shown("gameCanvas/finishScreen"));
        EXPECT_DOUBLE_EQ(w.timeScale(), 1.0);  // the race decides what comes next
        EXPECT_EQ(prefs::store().getFloat(kMapScene), 0.0f);
        EXPECT_EQ(prefs::store().getInt("rank"), 0);
        EXPECT_EQ(w.text("gameCanvas/racePanel/raceText1"), c.notice);
        EXPECT_EQ(Globals::raceWName, c.winner ? Globals::nickname : "");
        EXPECT_EQ(Globals::raceWTime, c.winner ? "20 s" : Globals::raceWTime);
        // The winner is paid twice the map's reward when the result is announced.
        EXPECT_EQ(Globals::points, bpBefore);
        Globals::isMP_SpectatorHost = true;  // racers are hosts; the announcement is theirs
        w.frames(20);  // the only racer: its own word completes the result
        EXPECT_EQ(Globals::points - bpBefore, c.winner ? 2 * 25 : 0);
        if (c.winner) {
            EXPECT_EQ(w.text("gameCanvas/racePanel/raceText1"), "You win!!!\nTime: 20 s\nYou earned: 50 BP");
        }
    }
}

// The steps of finishAt are written out because the identifier has to be cleared between the load
// and the finish. 12 s is above the minimum of 10, so the 25 BP are paid even with no board.
TEST(RunFinish, AMapWithoutBoardsPaysButReportsNothing) {
    SceneWorld w;
    w.isolation.services->signedIn = true;
    ASSERT_TRUE(w.load());
    w.bhop().mapIdentificator.clear();  // as on the downloadable maps
    w.firstTouch();
    w.frames(2);
    Globals::Time = 12.0f;
    w.frames(0);
    w.bhop().fixedUpdate();
    w.bhop().Finish();
    EXPECT_EQ(Globals::points, 25);
    EXPECT_TRUE(w.isolation.services->reports.empty()) << "no board to report to";
}
