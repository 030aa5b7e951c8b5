// Level triggers on a real map scene: lifts and their one search for the
// local player, announcer zones and the small helpers.
#include "SceneFixture.h"

#include "platform/rooms/NetworkIdentity.h"
#include "run/hud/ScreenHelpers.h"
#include "run/triggers/fistmerightround.h"
#include "run/triggers/liftTrigger.h"
#include "run/triggers/soundTrigger.h"

using namespace scenetest;

namespace {
// The tests place the player by writing its position and run frames until a trigger notices, then
// read the controller's gravity for the lift or the recorded sounds for the announcer. The lift
// looks for its player once, about ten seconds of scaled time after it starts, so time scale and
// elapsed frames decide whether it works at all. The announcer plays once and stays silent until a
// restart. Frames of 0.1 second keep the long wait short.
constexpr double kBigFrame = 0.1;
// These points have to agree with the fixture's map: the lift is at x 30, the announcer at x -30,
// and kOutside is on the start block.
const engine::vec3 kInsideLift{30, 3, 0};
const engine::vec3 kOutside{0, 1.08f, 0};
const engine::vec3 kInsideAnnouncer{-30, 1.1f, 0};
}  // namespace

TEST(Lift, OnlyAPlayerPresentTenSecondsAfterTheLiftStartsGetsLifted) {
    SceneWorld w;
    ASSERT_TRUE(w.load());
    w.firstTouch();
    auto* lift = w.engine.findObjectOfType<liftTrigger>();
    ASSERT_NE(lift, nullptr);
    w.bhop().transform().setPosition(kInsideLift);  // early: the search has not run yet
    w.frames(3);
    EXPECT_FALSE(lift->player);
    EXPECT_EQ(w.bhop().gravity, 15.0f);

    // 105 frames of 0.1 second make 10.5 seconds. The position is written again each frame because
    // a started run moves the player forward by itself.
    for (int i = 0; i < 105; ++i) {  // past 10 s of scaled time, kept on the start block
        w.bhop().transform().setPosition(kOutside);
        w.frames(1, kBigFrame);
    }
    ASSERT_TRUE(lift->player);
    w.bhop().gravity = 22.0f;  // a tuning slider
    w.bhop().transform().setPosition(kInsideLift);
    ASSERT_TRUE(w.runUntil([&] { return w.bhop().gravity == -1.0f; }, 5));
    w.bhop().transform().setPosition(kOutside);
    // Leaving the lift sets gravity to 15 and does not bring back the 22 from before the ride.
    ASSERT_TRUE(w.runUntil([&] { return w.bhop().gravity == 15.0f; }, 5));
}

TEST(Lift, ASearchBeforeThePlayerExistedLeavesTheLiftInert) {
    SceneWorld w;
    ASSERT_TRUE(w.engine.scenes().loadNow(kMapScene));
    auto* lift = w.engine.findObjectOfType<liftTrigger>();
    ASSERT_NE(lift, nullptr);
    w.engine.time().setTimeScale(1.0);
    w.frames(1);
    // Hold the room entry back: the search runs with nobody there.
    rooms::client().setOfflineMode(false);
    // Set again because the scene started in the frame before, and a scene waiting for its first
    // touch runs at the paused scale, at which the search would not come due in 105 frames.
    w.engine.time().setTimeScale(1.0);
    w.frames(105, kBigFrame);
    EXPECT_FALSE(lift->player);
}

TEST(Announcer, PlaysItsClipsOncePerRunAndNeverInSpeedruns) {
    for (bool speedrun : {false, true}) {
        ModeFlags m;
        m.speedrun = speedrun;
        SceneWorld w(m);
        ASSERT_TRUE(w.load());
        w.firstTouch();
        // The player's own jump and landing sounds are not the zone's.
        auto zonePlays = [&] {
            std::vector<services::LogAudio::Played> out;
            for (const auto& p : w.isolation.audio->played)
                if (p.source != "playa_local") out.push_back(p);
            return out;
        };
        // The second pass enters the zone again without a restart and must add no sound.
        for (int pass = 0; pass < 2; ++pass) {
            w.bhop().transform().setPosition(kInsideAnnouncer);
            w.frames(3);
            w.bhop().transform().setPosition(kOutside);
            w.frames(3);
        }
        if (speedrun) {
            EXPECT_TRUE(zonePlays().empty());
            continue;
        }
        const auto played = zonePlays();
        ASSERT_EQ(played.size(), 2u);  // one pass only, both flagged clips at once
        EXPECT_EQ(played[0].clip, "impressive");
        EXPECT_EQ(played[1].clip, "godlike");
        w.click("gameCanvas/restartButton");
        w.bhop().transform().setPosition(kInsideAnnouncer);
        w.frames(3);
        // The list holds everything since the world was made: two clips from the first run and two
        // after the restart.
        EXPECT_EQ(zonePlays().size(), 4u);
    }
}

TEST(Announcer, ObjectsThatAreNotThisPeersPlayerPlayNothing) {
    SceneWorld w;
    ASSERT_TRUE(w.load());
    auto* zone = w.engine.findObjectOfType<soundTrigger>();
    ASSERT_NE(zone, nullptr);
    engine::GameObject& stranger = w.engine.createObject("stranger");
    zone->onTriggerEnter(stranger);  // no network identity: not a player of this peer
    EXPECT_TRUE(w.isolation.audio->played.empty());
    // A stranger must not use up the zone's single play either.
    EXPECT_FALSE(zone->isPlayed);
}

TEST(Helpers, SpinnerTurnsInScaledTimeAndTheSmallScreenHelpersDoTheirOneJob) {
    SceneWorld w;
    engine::GameObject& spinner = w.engine.createObject("spinner");
    spinner.addComponent<fistmerightround>();
    engine::GameObject& placeholder = w.engine.createObject("placeholder");
    placeholder.addComponent<DeleteOnStart>();
    // The reference turns false once the object is destroyed, where a plain pointer would dangle.
    engine::ObjectRef placeholderRef(&placeholder);
    w.engine.createObject("quit").addComponent<QuitOnEscapeOrBack>();
    engine::GameObject& button = w.engine.createObject("button");
    auto& filter = button.addComponent<IgnoreUiRaycastWhenInactive>();

    w.frames(60);
    // One second turns the spinner by -150 degrees about z, which reads back as 210.
    EXPECT_NEAR(engine::toEuler(spinner.transform().localRotation()).z, 360.0f - 150.0f, 0.1f);
    EXPECT_FALSE(placeholderRef);
    EXPECT_TRUE(filter.acceptsPointer());
    button.setActive(false);
    EXPECT_FALSE(filter.acceptsPointer());
    // Checked before the key press, so that the quit below can only come from it.
    EXPECT_FALSE(w.engine.quitRequested());
    w.input.pressBack();
    w.frames(1);
    EXPECT_TRUE(w.engine.quitRequested());
}
