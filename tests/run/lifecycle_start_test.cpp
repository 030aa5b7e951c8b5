// The road of a run up to the first touch: the scene manager's local room,
// the networked player, the HUD relay's hand-over, the start gate and the
// run clock with its HUD texts.
#include "SceneFixture.h"

#include "platform/rooms/NetworkIdentity.h"
#include "run/RPCHandler.h"
#include "run/RunTexts.h"

using namespace scenetest;

// Apart from the text formatting cases, the tests build a SceneWorld, step it frame by frame and
// read back HUD objects by path, the controller through bhop() and the clock in Globals::Time. A
// loaded scene waits: isStarted is false and the time scale stays at engine::kPausedTimeScale
// until a touch or click starts the run at scale 1. Preferences and service answers are put in
// place before load().
TEST(RunStart, TheSetUpWaitsForThePlayerObjectBehindTheLoadingPanel) {
    SceneWorld w;
    ASSERT_TRUE(w.engine.scenes().loadNow(kMapScene));
    w.frames(1);  // the scene starts; the local room is entered in a later poll
    EXPECT_EQ(w.engine.find("playa_local"), nullptr);
    EXPECT_TRUE(w.shown("gameCanvas/loading_panel"));
    ASSERT_TRUE(w.waitForPlayer());
    EXPECT_FALSE(w.shown("gameCanvas/loading_panel"));

    engine::GameObject& player = *w.engine.find("playa_local");
    EXPECT_EQ(player.tag(), "Player");
    auto* identity = player.getComponent<rooms::NetworkIdentity>();
    ASSERT_NE(identity, nullptr);
    EXPECT_TRUE(identity->isOwnedLocally());
    EXPECT_NE(player.getComponent<RPCHandler>(), nullptr);
    EXPECT_TRUE(w.shown("playa_local/FirstPersonCharacter"));
    EXPECT_FALSE(w.shown("playa_local/body"));
    EXPECT_EQ(w.text("playa_local/nameLabel"), Globals::nickname);
    EXPECT_EQ(rooms::client().currentRoom()->name, kMapScene);

    BHopController& c = w.bhop();
    EXPECT_TRUE(c.isLocal);
    EXPECT_EQ(c.mapIdentificator, core::set_MapID(kMapScene));
    EXPECT_EQ(c.speed, c.defSpeed);
    EXPECT_FALSE(c.isStarted);
    EXPECT_TRUE(w.shown("gameCanvas/startText"));
    EXPECT_DOUBLE_EQ(w.timeScale(), engine::kPausedTimeScale);
    EXPECT_EQ(w.text("gameCanvas/finishScreen/worldRecord"), "WR: -.--");  // not signed in
}

TEST(RunStart, ATouchOrThePrimaryMouseButtonStartsTheRun) {
    // Each input gets a fresh world, because isStarted would still be true from the first one.
    for (bool mouse : {false, true}) {
        SceneWorld w;
        ASSERT_TRUE(w.load());
        w.frames(30);  // nothing starts by itself
        EXPECT_FALSE(w.bhop().isStarted);
        if (mouse) {
            w.input.clickMouse(0);
            w.frames(1);
        } else {
            w.firstTouch();
        }
        EXPECT_TRUE(w.bhop().isStarted) << mouse;
        EXPECT_FALSE(w.shown("gameCanvas/startText"));
        EXPECT_DOUBLE_EQ(w.timeScale(), 1.0);
    }
}

TEST(RunStart, TheClockRunsInScaledTimeAndTheHudShowsItEveryPhysicsStep) {
    SceneWorld w;
    prefs::store().setInt("enableSpeed", 1);
    ASSERT_TRUE(w.load());
    EXPECT_TRUE(w.shown("SpeedText"));
    w.frames(60);  // waiting: paused, the clock only creeps
    // At full scale 60 frames add about 1 second, so this bound proves the paused scale is in
    // force without demanding a clock that stands quite still.
    EXPECT_LT(Globals::Time, 1e-5f);
    w.firstTouch();
    // The clock need not be zero here, so the second that follows is measured as a difference.
    const float t0 = Globals::Time;
    w.frames(60);
    EXPECT_NEAR(Globals::Time - t0, 1.0f, 1e-3f);
    const std::string seconds = w.text("SecondsText");
    // On a shorter text size() - 2 would wrap round as an unsigned value and substr would throw.
    ASSERT_GT(seconds.size(), 2u);
    EXPECT_EQ(seconds.substr(seconds.size() - 2), " s");
    // std::stof reads the leading number and stops at the " s" suffix.
    EXPECT_NEAR(std::stof(seconds), Globals::Time, 0.05f);  // written in the last physics step
    EXPECT_EQ(w.text("SpeedText").rfind("Speed: ", 0), 0u);
}

TEST(RunStart, SecondsAndSpeedTexts) {
    // The two formats differ: seconds drop trailing zeros, speed keeps two decimals. So 4 gives "4
    // s" but "Speed: 4.00", while 12.534 is cut to 12.53 in both.
    struct Case {
        float value;
        const char* seconds;
        const char* speed;
    } cases[] = {{12.5f, "12.5 s", "Speed: 12.50"},
                 {12.534f, "12.53 s", "Speed: 12.53"},
                 {0.0f, "0 s", "Speed: 0.00"},
                 {4.0f, "4 s", "Speed: 4.00"}};
    for (const Case& c : cases) {
        EXPECT_EQ(BHopController::secondsTextOf(c.value), c.seconds);
        EXPECT_EQ(run::speedText(c.value), c.speed);
    }
}

TEST(RunStart, ResumingFromThePauseBeforeTheFirstTouchKeepsTheRunWaiting) {
    SceneWorld w;
    ASSERT_TRUE(w.load());
    w.click("gameCanvas/pauseButton");
    EXPECT_TRUE(w.shown("gameCanvas/pauseScreen"));
    w.click("gameCanvas/pauseScreen/resumeButton");
    EXPECT_FALSE(w.shown("gameCanvas/pauseScreen"));
    // Resuming returns to the state before the pause. No touch has come yet, so that is the paused
    // scale; the same button after firstTouch() gives 1.
    EXPECT_DOUBLE_EQ(w.timeScale(), engine::kPausedTimeScale);
    w.firstTouch();
    w.click("gameCanvas/pauseButton");
    EXPECT_DOUBLE_EQ(w.timeScale(), engine::kPausedTimeScale);
    w.click("gameCanvas/pauseScreen/resumeButton");
    EXPECT_DOUBLE_EQ(w.timeScale(), 1.0);
}

TEST(RunStart, TheWorldRecordLineShowsTheBoardsTopScoreWhenSignedIn) {
    for (std::optional<std::int64_t> top :
         {std::optional<std::int64_t>(12345), std::optional<std::int64_t>()}) {
        SceneWorld w;
        w.isolation.services->signedIn = true;
        w.isolation.services->topScore = top;
        ASSERT_TRUE(w.load());
        w.frames(2);  // the score arrives on a later frame
        // The score counts thousandths: 12345 is 12.345, shown rounded as 12.35. A board without a
        // score shows the same placeholder as a player who is not signed in.
        EXPECT_EQ(w.text("gameCanvas/finishScreen/worldRecord"), top ? "WR: 12.35" : "WR: -.--");
    }
}
