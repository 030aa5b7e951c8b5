// The replay viewer in a real window (llvmpipe under Xvfb): P pauses and no
// game frame runs while paused, Space resumes, and the run then goes on
// exactly as an unpaused playback does; Restart starts it again.
#include "tests/render/WindowFixture.h"

#include "app/ClientSession.h"
#include "app/ReplayViewer.h"
#include "app/headless/HeadlessRunner.h"
#include "core/Globals.h"
#include "platform/engine/Engine.h"
#include "platform/render/DesktopClient.h"
#include "platform/ui/Button.h"
#include "platform/ui/Graphic.h"
#include "run/replay/ReplayRecorder.h"
#include "tests/common/Found.h"
#include "tests/common/TempDir.h"

#include <SDL.h>

namespace {

// A session as `replay play` opens it; the recording one as headless play does.
app::SessionOptions sessionIn(const testutil::TempDir& dir, const std::string& store, bool viewer = true) {
    // Sessions in one test share the data directory but get a store file each, because callers
    // pass a different `store` name.
    app::SessionOptions so;
    so.storePath = dir.file(store);
    so.dataDir = dir.file("data");
    if (viewer) {
        so.scriptedInput = false;
        so.signInTimeoutSeconds = 0.0;
    }
    return so;
}

// Six seconds of the bot on bhop_first, recorded headless.
run::replay::Replay recordBotRun(const testutil::TempDir& dir) {
    app::ClientSession session(sessionIn(dir, "record.sqlite", false));
    std::string error;
    EXPECT_TRUE(session.open(error)) << error;
    headless::HeadlessOptions o;
    o.map = "bhop_first";
    o.bot = true;
    o.maxSeconds = 6.0;
    o.progressEvery = 0.0;
    run::replay::Replay replay;
    // `record` points at the local replay, which `playHeadless` fills before it returns, so the
    // local has to outlive that call.
    o.record = &replay;
    headless::RunSummary summary;
    EXPECT_TRUE(headless::playHeadless(session, o, summary, error)) << error;
    return replay;
}

struct RunState {
    engine::vec3 position{0.0f};
    float clock = 0.0f;
};

// With no object named "playa_local" the position stays at zero while the clock is still read. The
// values are copied out, so a state can be compared after its session has closed.
RunState stateOf(engine::Engine& e) {
    RunState s;
    if (engine::GameObject* p = e.find("playa_local")) s.position = p->transform().position();
    s.clock = Globals::Time;
    return s;
}

// The same frames played with no window and no pause.
RunState unpausedAfter(const testutil::TempDir& dir, const run::replay::Replay& replay, std::size_t frames) {
    app::ClientSession session(sessionIn(dir, "reference.sqlite"));
    std::string error;
    EXPECT_TRUE(session.open(error)) << error;
    // The recorded movement settings are stored before the map loads, so that the run starts with
    // them. The viewer test keeps the same order, otherwise the two runs would not be comparable.
    run::replay::storeMovementSettings(replay.settings);
    EXPECT_TRUE(session.loadMap(replay.map, app::PlayMode::Classic, error)) << error;
    // Each engine frame gets the step the playback asks for. The loop ends on the playback's own
    // count, so the replay must hold at least `frames` frames; the test asserts that first.
    run::replay::ReplayPlayback playback(session.engine(), replay);
    while (playback.framesPlayed() < frames) session.engine().runFrame(playback.nextFrameSeconds());
    return stateOf(session.engine());
}

// Queues a press and its release together. SDL copies a pushed event into its queue, so the same
// struct can be changed and pushed again.
void pressKey(SDL_Scancode key) {
    SDL_Event ev{};
    ev.type = SDL_KEYDOWN;
    ev.key.state = SDL_PRESSED;
    ev.key.keysym.scancode = key;
    ev.key.keysym.sym = SDL_GetKeyFromScancode(key);
    SDL_PushEvent(&ev);
    ev.type = SDL_KEYUP;
    ev.key.state = SDL_RELEASED;
    SDL_PushEvent(&ev);
}

std::string pauseLabel(engine::Engine& e) {
    engine::GameObject& label =
        testutil::found(e.find("replayCanvas/replayPause/Text"), "no pause button label");
    return testutil::found(label.getComponent<ui::Text>(), "the pause label has no text").text;
}

TEST(ReplayViewerWindow, PauseHoldsTheRunAndResumesExactlyWhereItStopped) {
    SKIP_WITHOUT_DISPLAY();
    testutil::TempDir dir;
    const run::replay::Replay replay = recordBotRun(dir);
    // Strictly more than 300, so that the recording still has frames left at the point of
    // comparison.
    ASSERT_GT(replay.frames.size(), 300u);
    constexpr std::size_t kCompareAt = 300;
    // The reference session is closed again when this returns, before the viewer's session opens.
    const RunState reference = unpausedAfter(dir, replay, kCompareAt);

    app::ClientSession session(sessionIn(dir, "viewer.sqlite"));
    std::string error;
    ASSERT_TRUE(session.open(error)) << error;
    run::replay::storeMovementSettings(replay.settings);
    engine::Engine& e = session.engine();
    render::WindowConfig window;
    window.width = 320;
    window.height = 180;
    window.vsync = false;
    render::DesktopClient client(e, window);
    client.setFeedsGameInput(false);
    app::ReplayViewer viewer(session, client, replay, app::PlayMode::Classic);
    viewer.controls().setSpeed(4.0);
    // The viewer may have no playback yet, which counts as zero frames played.
    auto played = [&] { return viewer.playback() ? viewer.playback()->framesPlayed() : 0; };

    while (played() < 120) ASSERT_TRUE(viewer.tick(error)) << error;
    pressKey(SDL_SCANCODE_P);
    ASSERT_TRUE(viewer.tick(error));  // the frame whose poll sees the key
    ASSERT_TRUE(viewer.controls().paused());
    EXPECT_EQ(pauseLabel(e), "Play");
    // Taken after the tick that paused, so the baseline includes whatever that tick still played.
    const std::size_t pausedAt = played();
    const RunState held = stateOf(e);
    const auto frameCount = e.time().frameCount();
    // The ticks must keep returning true: a paused viewer goes on running its window although the
    // game stands still.
    for (int i = 0; i < 30; ++i) ASSERT_TRUE(viewer.tick(error));
    EXPECT_EQ(played(), pausedAt);
    EXPECT_EQ(e.time().frameCount(), frameCount) << "no game frame runs while paused";
    EXPECT_EQ(stateOf(e).position, held.position);
    EXPECT_EQ(stateOf(e).clock, held.clock);

    pressKey(SDL_SCANCODE_SPACE);
    ASSERT_TRUE(viewer.tick(error));
    EXPECT_FALSE(viewer.controls().paused());
    EXPECT_EQ(pauseLabel(e), "Pause");
    while (played() < kCompareAt) ASSERT_TRUE(viewer.tick(error)) << error;
    // The loop has to stop at exactly 300. A tick that played several frames could overshoot and
    // compare a later moment with the reference.
    const RunState after = stateOf(e);
    // Exact equality is intended: the same steps over the same recording must give the same
    // floats, so even a tiny drift caused by the pause fails.
    EXPECT_EQ(after.position, reference.position);
    EXPECT_EQ(after.clock, reference.clock);
    EXPECT_GT(after.clock, held.clock);

    e.find("replayCanvas/replayRestart")->getComponent<ui::Button>()->click();
    // The click takes effect in this tick, which sets the run up again and plays nothing; the next
    // tick plays frame 1.
    ASSERT_TRUE(viewer.tick(error)) << error;
    EXPECT_EQ(played(), 0u) << "started again";
    ASSERT_TRUE(viewer.tick(error));
    EXPECT_EQ(played(), 1u);
}

}  // namespace
