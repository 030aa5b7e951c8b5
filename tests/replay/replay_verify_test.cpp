// Recording real runs and re-simulating them through the real game: bot
// runs on several maps in every mode (one with a death), a scripted run of presses and swipes,
// runs recorded at other frame rates, and replays changed in one place.
#include "app/ClientSession.h"
#include "app/headless/HeadlessRunner.h"
#include "app/headless/ReplayVerifier.h"
#include "core/Globals.h"
#include "platform/engine/Engine.h"
#include "platform/ui/Selectable.h"
#include "run/gameManager.h"
#include "platform/engine/Time.h"
#include "run/replay/GhostRunner.h"
#include "run/replay/ReplayRecorder.h"
#include "run/replay/ReplayCodec.h"
#include "run/replay/SplitsHud.h"
#include "tests/common/TempDir.h"

#include <gtest/gtest.h>

using run::replay::Replay;

namespace {

struct Recorded {
    Replay replay;
    headless::RunSummary summary;
};

// One headless run on a fresh store and backend, recorded.
Recorded record(const testutil::TempDir& dir, headless::HeadlessOptions options) {
    app::SessionOptions so;
    so.storePath = dir.file("prefs-" + options.map + ".sqlite");
    so.dataDir = dir.file("data");
    app::ClientSession session(so);
    std::string error;
    Recorded out;
    EXPECT_TRUE(session.open(error)) << error;
    options.record = &out.replay;
    EXPECT_TRUE(headless::playHeadless(session, options, out.summary, error)) << error;
    return out;
}

headless::HeadlessOptions botRun(const std::string& map, app::PlayMode mode, double frameSeconds = headless::kFrameSeconds) {
    headless::HeadlessOptions o;
    o.map = map;
    o.mode = mode;
    o.bot = true;
    o.maxSeconds = 120.0;
    o.frameSeconds = frameSeconds;
    return o;
}

headless::Verdict verify(const testutil::TempDir& dir, const Replay& replay) {
    headless::VerifyOptions o;
    o.dataDir = dir.file("data");
    return headless::verifyReplay(replay, o);
}

class ReplayVerify : public ::testing::Test {
protected:
    testutil::TempDir dir_;
};

}  // namespace

TEST_F(ReplayVerify, BotRunsOnSeveralMapsInEveryModeProveTheirFinish) {
    const struct {
        const char* map;
        app::PlayMode mode;
        bool dies = false;
    } runs[] = {
        {"bhop_first", app::PlayMode::Classic},  {"bhop_blocks", app::PlayMode::Classic},
        {"bhop_max", app::PlayMode::Speedrun},   {"bhop_blocks", app::PlayMode::Speedrun},
        {"bhop_first", app::PlayMode::Surf},     {"bhop_training", app::PlayMode::Surf},
        // The bot dies once here: the tap after the death ends the paused
        // time scale, which must count from the same frame when replayed.
        {"kzarg_longbhop", app::PlayMode::Speedrun, true},
    };
    for (const auto& r : runs) {
        SCOPED_TRACE(std::string(r.map) + " " + app::playModeName(r.mode));
        const Recorded rec = record(dir_, botRun(r.map, r.mode));
        ASSERT_TRUE(rec.summary.finished);
        if (r.dies) {
            EXPECT_GT(rec.summary.deaths, 0);
        }
        EXPECT_EQ(rec.replay.result.time, rec.summary.time);
        EXPECT_EQ(rec.replay.result.valid, rec.summary.valid);
        // Through the file, as a player's replay travels.
        auto read = run::replay::decodeReplay(run::replay::encodeReplay(rec.replay));
        ASSERT_TRUE(std::holds_alternative<Replay>(read));
        const headless::Verdict v = verify(dir_, std::get<Replay>(read));
        EXPECT_TRUE(v.proven()) << v.error.value_or("");
        EXPECT_TRUE(v.finished);
        EXPECT_EQ(v.time, rec.summary.time);
        EXPECT_EQ(v.frames, rec.replay.frames.size());
        EXPECT_EQ(v.result.splits, rec.replay.result.splits);
    }
}

// The window adds the splits display and a ghost beside the game; a run
// recorded with them re-simulates without them.
TEST_F(ReplayVerify, TheSplitsDisplayAndTheGhostLeaveTheRunAlone) {
    const Recorded first = record(dir_, botRun("bhop_blocks", app::PlayMode::Classic));
    ASSERT_TRUE(first.summary.finished);
    headless::HeadlessOptions o = botRun("bhop_blocks", app::PlayMode::Classic);
    run::replay::SplitsHud* hud = nullptr;
    o.afterLoad = [&](engine::Engine& e) {
        hud = &run::replay::SplitsHud::spawn(e, first.replay.result, dir_.file("segments.json"));
        run::replay::GhostRunner::spawn(e, first.replay.result.track);
    };
    const Recorded rec = record(dir_, o);
    ASSERT_TRUE(rec.summary.finished);
    ASSERT_NE(hud, nullptr);
    // The display saw the checkpoints: it kept the first segment.
    ASSERT_FALSE(first.replay.result.splits.empty());
    EXPECT_EQ(run::replay::loadSegments(dir_.file("segments.json")).count("0-1"), 1u);
    const headless::Verdict v = verify(dir_, rec.replay);
    EXPECT_TRUE(v.proven()) << v.error.value_or("");
    EXPECT_EQ(v.time, first.summary.time);
}

TEST_F(ReplayVerify, RunsRecordedAtOtherFrameRatesProveTheirFinish) {
    for (double fps : {30.0, 144.0}) {
        SCOPED_TRACE(fps);
        const Recorded rec = record(dir_, botRun("bhop_first", app::PlayMode::Speedrun, 1.0 / fps));
        ASSERT_TRUE(rec.summary.finished);
        const headless::Verdict v = verify(dir_, rec.replay);
        EXPECT_TRUE(v.proven()) << v.error.value_or("");
        EXPECT_EQ(v.time, rec.summary.time);
    }
}

// Presses of both buttons and vertical swipes in the middle of the screen:
// the re-simulated body passes exactly where the recorded one did.
TEST_F(ReplayVerify, AScriptedRunOfPressesAndSwipesIsReproducedExactly) {
    headless::HeadlessOptions o;
    o.map = "bhop_first";
    o.mode = app::PlayMode::Classic;
    o.maxSeconds = 8.0;
    using Kind = run::sim::SimEvent::Kind;
    auto press = [](int frame, Kind kind, int button) {
        run::sim::SimEvent e;
        e.frame = frame;
        e.kind = kind;
        e.button = button;
        return e;
    };
    auto finger = [](int frame, input::TouchPhase phase, float y, float dy) {
        run::sim::SimEvent e;
        e.frame = frame;
        e.kind = Kind::Touch;
        e.touch = {5, phase, {960.0f, y}, {0.0f, dy}};
        return e;
    };
    o.script = {press(0, Kind::Press, 2),  finger(10, input::TouchPhase::Began, 500, 0),
                finger(12, input::TouchPhase::Moved, 540, 40), finger(14, input::TouchPhase::Moved, 600, 60),
                finger(16, input::TouchPhase::Ended, 600, 0), press(40, Kind::Release, 2),
                press(60, Kind::Press, 1),  finger(80, input::TouchPhase::Began, 700, 0),
                finger(82, input::TouchPhase::Moved, 620, -80), finger(84, input::TouchPhase::Ended, 620, 0),
                press(150, Kind::Release, 1), press(200, Kind::Press, 2), press(260, Kind::Release, 2)};
    const Recorded rec = record(dir_, o);
    ASSERT_FALSE(rec.replay.result.track.empty());

    const headless::Verdict v = verify(dir_, rec.replay);
    EXPECT_FALSE(v.finished);
    EXPECT_EQ(v.error.value_or(""), "the re-simulated run does not finish");
    EXPECT_EQ(v.frames, rec.replay.frames.size());
    // The body passed exactly where it passed when recorded.
    ASSERT_EQ(v.result.track.size(), rec.replay.result.track.size());
    for (std::size_t i = 0; i < v.result.track.size(); ++i) {
        EXPECT_EQ(v.result.track[i].time, rec.replay.result.track[i].time) << i;
        EXPECT_EQ(v.result.track[i].position, rec.replay.result.track[i].position) << i;
        EXPECT_EQ(v.result.track[i].yaw, rec.replay.result.track[i].yaw) << i;
    }
    // The presses reached the game: the body turned.
    bool turned = false;
    for (const auto& p : rec.replay.result.track) turned = turned || p.yaw != rec.replay.result.track[0].yaw;
    EXPECT_TRUE(turned);
}

// Ten restarts before the finish, by the restart button and by a respawn at
// the start: each begins the recording afresh, so the replay is one attempt
// long and proves the finish; a changed start does not.
TEST_F(ReplayVerify, ARunRestartedTenTimesIsOneAttemptLongAndProves) {
    headless::HeadlessOptions o = botRun("bhop_first", app::PlayMode::Classic);
    int restarts = 0, frames = 0;
    std::size_t longestAttempt = 0;
    o.afterLoad = [&](engine::Engine& e) {
        e.addPoller([&e, &restarts, &frames, &longestAttempt] {
            if (restarts >= 10 || ++frames % 150 != 0) return;
            if (auto* rec = run::replay::ReplayRecorder::active())
                longestAttempt = std::max(longestAttempt, rec->frameCount());
            auto* manager = e.findObjectOfType<gameManager>();
            if (!manager || Globals::Time < 1.0f) return;
            if (restarts % 2 == 0) {
                engine::GameObject* button = e.find("restartButton");
                auto* s = button ? button->getComponent<ui::Selectable>() : nullptr;
                if (!s) return;
                s->click();
            } else {
                if (Globals::lastRespawn != 0) return;
                manager->playerRespawn();  // no checkpoint yet: back at the start
            }
            ++restarts;
        });
    };
    const Recorded rec = record(dir_, o);
    ASSERT_EQ(restarts, 10);
    ASSERT_TRUE(rec.summary.finished);
    EXPECT_FALSE(rec.replay.start.fromScene);
    // One attempt: no more frames than its own clock took.
    EXPECT_LE(rec.replay.frames.size(), static_cast<std::size_t>(rec.summary.time / headless::kFrameSeconds) + 3);
    EXPECT_GT(longestAttempt, 100u);
    auto read = run::replay::decodeReplay(run::replay::encodeReplay(rec.replay));
    ASSERT_TRUE(std::holds_alternative<Replay>(read));
    const headless::Verdict v = verify(dir_, std::get<Replay>(read));
    EXPECT_TRUE(v.proven()) << v.error.value_or("");
    EXPECT_EQ(v.time, rec.summary.time);

    Replay heldLeft = rec.replay;  // a button held into the attempt that was not
    heldLeft.start.leftBtn = !heldLeft.start.leftBtn;
    heldLeft.start.touches += 1;
    EXPECT_FALSE(verify(dir_, heldLeft).proven());
}

TEST_F(ReplayVerify, AReplayChangedInOnePlaceDoesNotProveItsRun) {
    const Recorded rec = record(dir_, botRun("bhop_first", app::PlayMode::Classic));
    ASSERT_TRUE(rec.summary.finished);
    const std::size_t middle = rec.replay.frames.size() / 2;

    Replay slowFrame = rec.replay;
    slowFrame.frames.edit([middle](auto& frames) { frames[middle].seconds *= 1.5; });

    Replay otherInput = rec.replay;  // the first widget press goes to the other button
    otherInput.frames.edit([](auto& frames) {
        for (auto& f : frames) {
            bool changed = false;
            for (auto& e : f.events)
                if (e.kind == run::replay::ReplayEvent::Kind::Pointer && e.phase == ui::PointerPhase::Down) {
                    e.point.x = 1920.0f - e.point.x;
                    changed = true;
                }
            if (changed) break;
        }
    });

    Replay otherMap = rec.replay;
    otherMap.mapChecksum[0] = otherMap.mapChecksum[0] == '0' ? '1' : '0';

    Replay claimsFaster = rec.replay;
    claimsFaster.result.time -= 0.5f;

    Replay cut = rec.replay;
    cut.frames.edit([](auto& frames) { frames.resize(frames.size() - 30); });

    Replay oldMovement = rec.replay;
    oldMovement.movementVersion = run::replay::kMovementVersion + 1;

    const struct {
        const char* name;
        const Replay& replay;
        const char* reason;
    } cases[] = {
        {"one frame time", slowFrame, "time differs"},
        {"one input", otherInput, ""},
        {"map checksum", otherMap, "map checksum differs"},
        {"claimed time", claimsFaster, "time differs: recorded"},
        {"cut before the finish", cut, "does not finish"},
        {"movement version", oldMovement, "movement version"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const headless::Verdict v = verify(dir_, c.replay);
        ASSERT_FALSE(v.proven());
        EXPECT_NE(v.error->find(c.reason), std::string::npos) << *v.error;
    }
}

TEST_F(ReplayVerify, AProvenReplayIsTheRunAndNothingMore) {
    // The hostile probe's proven bomb: a real run, then paused frames after
    // the finish and axes nothing reads; each part alone was proven before.
    const Recorded rec = record(dir_, botRun("bhop_first", app::PlayMode::Speedrun));
    ASSERT_TRUE(rec.summary.finished);
    ASSERT_TRUE(verify(dir_, rec.replay).proven());

    Replay afterFinish = rec.replay;
    afterFinish.frames.edit([](auto& frames) {
        run::replay::ReplayFrame paused = frames.back();
        paused.timeScale = engine::kPausedTimeScale;
        paused.events.clear();
        paused.input.backKeyDown = false;
        for (bool& b : paused.input.mouseButtonDown) b = false;
        frames.insert(frames.end(), 2000, paused);
    });

    Replay junkAxes = rec.replay;
    junkAxes.frames.edit([](auto& frames) {
        for (int k = 0; k < 8; ++k)
            frames[1].input.axes[std::string(255, 'x') + static_cast<char>('0' + k)] = 0.25f;
    });

    Replay otherTrack = rec.replay;  // the ghost a board would serve is not the run's
    ASSERT_GT(otherTrack.result.track.size(), 10u);
    otherTrack.result.track[10].position.x += 1.0f;

    Replay otherSplits = rec.replay;
    otherSplits.result.splits.push_back({99, otherSplits.result.time - 0.5f});

    const struct {
        const char* name;
        const Replay& replay;
        const char* reason;
    } cases[] = {
        {"paused frames after the finish", afterFinish, "2000 frames after the finish"},
        {"axes the game never reads", junkAxes, "frame 1 has an axis the game never reads"},
        {"a track that is not the run's", otherTrack, "recorded track is not the re-simulated run's"},
        {"splits that are not the run's", otherSplits, "recorded splits"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const headless::Verdict v = verify(dir_, c.replay);
        ASSERT_FALSE(v.proven());
        EXPECT_NE(v.error->find(c.reason), std::string::npos) << *v.error;
    }
}
