// The scene manager: checkpoints, respawn versus restart, the carry-over
// across a scene reload, next map and exit.
#include "SceneFixture.h"

#include "platform/rooms/NetworkIdentity.h"
#include "run/triggers/soundTrigger.h"

using namespace scenetest;

namespace {
// The tests press the scene's buttons or call gameManager and the controller directly, then read
// the player's position, the clock, lastrespID and Globals. setRespawn stores a checkpoint's
// number and time; a respawn returns there with the clock running on, a restart forgets it, and a
// scene reload uses the stored values once. This helper fetches the identity setRespawn takes as
// its second argument; it dereferences the component, so the player must already exist.
rooms::NetworkIdentity& identityOf(SceneWorld& w) {
    return *w.bhop().gameObject().getComponent<rooms::NetworkIdentity>();
}
}  // namespace

TEST(Checkpoints, OnlyAHigherCheckpointCountsAndShowsTheSplashForASecond) {
    SceneWorld w;
    ASSERT_TRUE(w.load());
    w.firstTouch();
    Globals::Time = 5.0f;
    w.gm().setRespawn(2, identityOf(w));
    EXPECT_EQ(w.gm().lastrespID, 2);
    EXPECT_TRUE(Globals::inGame);
    EXPECT_EQ(Globals::lastTime, 5.0f);
    EXPECT_EQ(Globals::lastRespawn, 2);
    EXPECT_TRUE(w.shown("gameCanvas/respSplash"));
    // 66 frames are 1.1 seconds at 60 frames per second, just past the splash's one second.
    w.frames(66);
    EXPECT_FALSE(w.shown("gameCanvas/respSplash"));

    // An equal number and a lower one are both refused. The splash has already gone by now, so a
    // visible one could only come from these calls.
    for (int again : {2, 1}) {
        w.gm().setRespawn(again, identityOf(w));
        EXPECT_EQ(w.gm().lastrespID, 2);
        EXPECT_FALSE(w.shown("gameCanvas/respSplash")) << again;
    }
}

TEST(Checkpoints, TheCheckpointTriggerReportsThePlayerThatEntersIt) {
    SceneWorld w;
    ASSERT_TRUE(w.load());
    w.firstTouch();
    w.bhop().transform().setPosition({0, 1.1f, 20});  // inside checkpoint 1
    ASSERT_TRUE(w.runUntil([&] { return w.gm().lastrespID == 1; }, 10));
}

TEST(Respawn, AtACheckpointTheClockRunsOnWithoutOneItStartsAgain) {
    SceneWorld w;
    ASSERT_TRUE(w.load());
    w.firstTouch();
    Globals::Time = 7.0f;
    w.bhop().Dead();
    w.click("gameCanvas/deadScreen/respButton");
    EXPECT_NEAR(w.playerPos().z, 0.0f, 1e-3f);
    EXPECT_EQ(Globals::Time, 0.0f);

    Globals::Time = 3.0f;
    w.gm().setRespawn(2, identityOf(w));
    Globals::Time = 9.0f;
    w.bhop().Dead();
    w.click("gameCanvas/deadScreen/respButton");
    EXPECT_NEAR(w.playerPos().z, 40.0f, 1e-3f);
    EXPECT_NEAR(engine::yawOf(w.bhop().transform().rotation()), 90.0f, 1e-2f);
    // The checkpoint was taken at 3 and the death came at 9. Reading 9 shows that the respawn
    // neither rewinds the clock to the checkpoint nor clears it.
    EXPECT_EQ(Globals::Time, 9.0f);
    EXPECT_FALSE(Globals::Dead);
    EXPECT_FALSE(w.shown("gameCanvas/deadScreen"));
    EXPECT_DOUBLE_EQ(w.timeScale(), 1.0);
    EXPECT_EQ(w.gm().lastrespID, 2);
}

TEST(Respawn, RestartReturnsToTheStartClearsTheCheckpointAndRearmsAnnouncers) {
    SceneWorld w;
    ASSERT_TRUE(w.load());
    w.firstTouch();
    w.gm().setRespawn(1, identityOf(w));
    auto* zone = w.engine.findObjectOfType<soundTrigger>(true);
    ASSERT_NE(zone, nullptr);
    zone->isPlayed = true;
    // Any value other than defSpeed will do; otherwise the last check would pass without a reset.
    w.bhop().speed = 11.0f;
    Globals::Time = 8.0f;
    w.bhop().Dead();
    w.click("gameCanvas/deadScreen/respButton");  // a respawn re-arms nothing
    EXPECT_TRUE(zone->isPlayed);
    w.click("gameCanvas/restartButton");
    EXPECT_FALSE(zone->isPlayed);
    EXPECT_EQ(w.gm().lastrespID, 0);
    EXPECT_NEAR(w.playerPos().z, 0.0f, 1e-3f);
    EXPECT_EQ(Globals::Time, 0.0f);
    EXPECT_EQ(w.bhop().speed, w.bhop().defSpeed);
}

TEST(CarryOver, AReloadResumesAtTheCheckpointWithItsTimePausedUntilTheFirstTouch) {
    SceneWorld w;
    ASSERT_TRUE(w.load());
    w.firstTouch();
    Globals::Time = 6.5f;
    w.gm().setRespawn(2, identityOf(w));
    Globals::Time = 9.0f;
    // Leaving the room brings the lobby notification, on which the relay
    // reloads the scene (the second half of a role switch).
    rooms::client().leaveRoom();
    // The search comes first so that gm() is only used when a manager exists. isSet being false is
    // taken as the mark of the reloaded scene's manager before its set-up.
    ASSERT_TRUE(w.runUntil([&] { return w.engine.findObjectOfType<gameManager>() && !w.gm().isSet; }, 10));
    ASSERT_TRUE(w.waitForPlayer());
    w.frames(1);
    EXPECT_NEAR(w.playerPos().z, 40.0f, 0.05f);
    // The carried time is the 6.5 stored at the checkpoint, not the 9 on the clock when the room
    // was left. A plain respawn, in contrast, keeps the running clock.
    EXPECT_NEAR(Globals::Time, 6.5f, 1e-4f);
    EXPECT_DOUBLE_EQ(w.timeScale(), engine::kPausedTimeScale);
    EXPECT_FALSE(w.bhop().isStarted);
    // The carry-over is spent: the next death without a checkpoint restarts.
    EXPECT_EQ(w.gm().lastrespID, 0);
    EXPECT_FALSE(Globals::inGame);
}

TEST(Leaving, NextMapGoesUpTheBuildListAndWrapsFromTheLastToTheFirst) {
    struct Case {
        int from, to;
    } cases[] = {{core::kLastMapPosition, core::kFirstMapPosition}, {7, 8}};
    for (const Case& c : cases) {
        SceneWorld w;
        // Set by hand so that the check after gameNext() proves the flag was cleared.
        Globals::inGame = true;
        const std::string from = core::sceneAtPosition(c.from), to = core::sceneAtPosition(c.to);
        // The target map is written before gameNext() asks for it.
        w.maps.write(to);
        ASSERT_TRUE(w.load(from));
        w.gm().gameNext();
        w.frames(1);
        EXPECT_EQ(w.engine.scenes().active().name, to);
        EXPECT_FALSE(Globals::inGame);
        ASSERT_TRUE(w.waitForPlayer()) << to;  // the next map enters its own room
        EXPECT_EQ(rooms::client().currentRoom()->name, to);
    }
}

TEST(Leaving, ExitSavesAndLoadsTheMenu) {
    SceneWorld w;
    ASSERT_TRUE(w.load());
    w.click("gameCanvas/pauseButton");
    w.click("gameCanvas/pauseScreen/exitButton");
    w.frames(2);
    EXPECT_EQ(w.engine.scenes().active().name, core::kMenuScene);
    // The pause screen had slowed time, so leaving through it must put the scale back to 1 for the
    // menu.
    EXPECT_DOUBLE_EQ(w.timeScale(), 1.0);
    EXPECT_FALSE(rooms::client().inRoom());
}
