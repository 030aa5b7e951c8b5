// Death: the dead screen, the paused time scale, vibration, the pause
// screen and the chat, and the automatic restart through the respawn button.
#include "SceneFixture.h"

using namespace scenetest;

namespace {

// Drops the running player onto the deadly floor.
void fallToDeath(SceneWorld& w) {
    w.bhop().transform().setPosition({0, -8, 30});
    ASSERT_TRUE(w.runUntil([] { return Globals::Dead; }, 120));
}

}  // namespace

TEST(RunDeath, TouchingADeadlyFloorShowsTheDeadScreenAndPauses) {
    for (bool vibro : {false, true}) {
        SceneWorld w;
        prefs::store().setInt("enableVibro", vibro ? 1 : 0);
        ASSERT_TRUE(w.load());
        w.firstTouch();
        w.bhop().speed = 9.0f;
        fallToDeath(w);
        EXPECT_TRUE(w.shown("gameCanvas/deadScreen"));
        EXPECT_DOUBLE_EQ(w.timeScale(), engine::kPausedTimeScale);
        EXPECT_EQ(w.bhop().speed, w.bhop().defSpeed);
        EXPECT_EQ(w.isolation.vibration->count, vibro ? 1 : 0);
        w.frames(120);  // no automatic restart: the run stays dead
        EXPECT_TRUE(Globals::Dead);
        EXPECT_TRUE(w.shown("gameCanvas/deadScreen"));
    }
}

TEST(RunDeath, TheAutomaticRestartRespawnsAboutTwoHundredthsOfASecondLater) {
    SceneWorld w;
    Globals::AutoR = true;
    ASSERT_TRUE(w.load());
    w.firstTouch();
    w.frames(30);
    // Small real frames so the 2e-9 s of paused time can be measured.
    constexpr double kSmallFrame = 0.001;
    w.bhop().transform().setPosition({0, -8, 30});
    ASSERT_TRUE(w.runUntil([] { return Globals::Dead; }, 2000, kSmallFrame));
    const double diedAt = w.engine.time().unscaledTime();
    ASSERT_TRUE(w.runUntil([] { return !Globals::Dead; }, 1000, kSmallFrame));
    const double after = w.engine.time().unscaledTime() - diedAt;
    EXPECT_GT(after, 0.015);
    EXPECT_LT(after, 0.03);
    EXPECT_FALSE(w.shown("gameCanvas/deadScreen"));
    EXPECT_DOUBLE_EQ(w.timeScale(), 1.0);
    EXPECT_NEAR(w.playerPos().z, 0.0f, 0.5f);  // no checkpoint: back at the start
    EXPECT_NEAR(Globals::Time, 0.0f, 1e-6f);
}

TEST(RunDeath, DyingOverThePauseScreenClosesItAndLeavesTheChatShut) {
    for (bool paused : {false, true}) {
        SceneWorld w;
        w.isolation.services->signedIn = true;  // the chat needs a signed-in user
        prefs::store().setInt("enableChat", 1);
        ASSERT_TRUE(w.load());
        ASSERT_TRUE(services::chat().isEnabled());
        EXPECT_EQ(services::chat().channel(), kMapScene);
        w.firstTouch();
        if (paused) {
            w.click("gameCanvas/pauseButton");
            services::chat().close();  // the pause opened it; only the death's own choice matters here
        }
        w.bhop().Dead();
        EXPECT_TRUE(w.shown("gameCanvas/deadScreen"));
        EXPECT_FALSE(w.shown("gameCanvas/pauseScreen"));
        EXPECT_EQ(services::chat().isOpen(), !paused) << paused;
        w.click("gameCanvas/deadScreen/respButton");
        EXPECT_FALSE(services::chat().isOpen());
        EXPECT_FALSE(Globals::Dead);
    }
}
