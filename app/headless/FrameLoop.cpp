#include "app/headless/FrameLoop.h"

#include "app/ClientSession.h"
#include "app/headless/BotDriver.h"
#include "app/headless/OnlineObserver.h"
#include "app/headless/TouchControls.h"
#include "core/Globals.h"
#include "core/LocalPlayer.h"
#include "platform/engine/Engine.h"
#include "platform/input/ScriptedInput.h"
#include "platform/physics/PhysicsWorld.h"
#include "run/BHopController.h"
#include "run/replay/ReplayRecorder.h"

#include <chrono>
#include <cstdio>

namespace headless {

namespace {

// The object the scene manager creates for the local player.
constexpr const char* kLocalPlayer = core::kLocalPlayerName;
// Frames between the local player appearing and the first input: the HUD
// relay hands over the HUD and runs the run set-up, which clears the touch
// counters, so a press before it would be forgotten.
constexpr int kHandOverFrames = 2;

BHopController* localController(engine::Engine& e) {
    engine::GameObject* o = e.find(kLocalPlayer);
    return o ? o->getComponent<BHopController>() : nullptr;
}

void applyEvent(const run::sim::SimEvent& ev, BHopController& b, TouchControls& touch, input::ScriptedInput& in) {
    using Kind = run::sim::SimEvent::Kind;
    const Side side = ev.button == 1 ? Side::Left : Side::Right;
    switch (ev.kind) {
        case Kind::Press: touch.press(side); break;
        case Kind::Release: touch.release(side); break;
        case Kind::Axis: in.setAxis("Horizontal", ev.axis); break;
        case Kind::Jump:
            if (ev.jump) b.joystickJump(); else b.joystickNotJump();
            if (auto* rec = run::replay::ReplayRecorder::active())
                rec->noteCommand(ev.jump ? run::replay::Command::Jump : run::replay::Command::NotJump);
            break;
        case Kind::Touch: in.setTouch(ev.touch); break;
        case Kind::Attitude: in.setAttitude(ev.attitude); break;
    }
}

void printProgress(std::ostream& out, double t, const BHopController* b, int deaths) {
    char line[200];
    if (!b) {
        std::snprintf(line, sizeof line, "play: t=%.1f s waiting for the player\n", t);
    } else {
        const engine::vec3 p = b->gameObject().transform().position();
        std::snprintf(line, sizeof line,
                      "play: t=%.1f s clock=%.2f s pos=(%.1f, %.1f, %.1f) speed=%.2f checkpoint=%d deaths=%d\n", t,
                      static_cast<double>(Globals::Time), static_cast<double>(p.x), static_cast<double>(p.y),
                      static_cast<double>(p.z), static_cast<double>(b->speed), Globals::lastRespawn, deaths);
    }
    out << line << std::flush;
}

}  // namespace

FrameTally runFrames(app::ClientSession& session, const HeadlessOptions& o, TouchControls& touch,
                     const bot::CoursePath* course, OnlineObserver* online) {
    engine::Engine& e = session.engine();
    std::optional<BotDriver> player;
    if (course) player.emplace(*course, touch);
    const long long maxFrames = static_cast<long long>(o.maxSeconds / o.frameSeconds + 0.5);
    long long frame = 0, readyFrame = -1;
    std::size_t nextEvent = 0;
    double nextProgress = o.progressEvery;
    bool wasDead = false;
    bool wasFinished = false;
    FrameTally tally;

    const auto loopStart = std::chrono::steady_clock::now();
    // The bot and the script press inside the frame, just before its input
    // is read, where a player's presses land in the window and where a
    // replay puts them back: a press that changes the time scale (the tap
    // after a death) then counts from the next frame in all three.
    auto drive = [&] {
        BHopController* b = localController(e);
        touch.attach(b);
        if (b && readyFrame < 0) readyFrame = frame + kHandOverFrames;
        if (!b || frame < readyFrame) return;
        if (player) {
            player->act(*b, *physics::PhysicsWorld::of(e), static_cast<float>(o.frameSeconds));
        } else {
            const long long scriptFrame = frame - readyFrame;
            while (nextEvent < o.script.size() && o.script[nextEvent].frame == scriptFrame)
                applyEvent(o.script[nextEvent++], *b, touch, session.input());
        }
    };
    session.setBeforeInput(drive);
    struct Unhook {
        app::ClientSession& s;
        ~Unhook() { s.setBeforeInput(nullptr); }
    } unhook{session};
    for (; frame < maxFrames && (online || !Globals::Finish); ++frame) {
        if (online) online->beforeFrame(frame);
        // The finish reads the clock during the movement step; the clock then
        // still adds this frame's time, so keep the value from before it.
        const float clockBefore = Globals::Time;
        e.runFrame(o.frameSeconds);
        // Online, the run goes on past the finish (a race restarts at its
        // result, which clears the flag): the first finish of a running
        // clock is the one the summary reports.
        if (Globals::Finish && !wasFinished && !(online && tally.finishedOnline)) {
            tally.finishClock = clockBefore;
            if (BHopController* fb = localController(e)) tally.minTime = fb->minimumTime();
            if (online && clockBefore > 0.0f) tally.finishedOnline = true;
        }
        if (Globals::Dead && !wasDead) ++tally.deaths;
        wasDead = Globals::Dead;
        wasFinished = Globals::Finish;
        const double t = static_cast<double>(frame + 1) * o.frameSeconds;
        if (online) {
            const OnlineObserver::AfterFrame after = online->afterFrame(e, touch, t);
            if (after.newPlayer) {
                readyFrame = -1;
                if (course) player.emplace(*course, touch);
            }
            if (after.stop == OnlineObserver::AfterFrame::Stop::Now) break;
            if (after.stop == OnlineObserver::AfterFrame::Stop::CountingThisFrame) {
                ++frame;
                break;
            }
        }
        if (o.progress && o.progressEvery > 0.0 && t >= nextProgress) {
            printProgress(*o.progress, t, localController(e), tally.deaths);
            nextProgress += o.progressEvery;
        }
    }

    if (o.progress) {
        // How fast the frames ran (the map scene is built during the first).
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - loopStart).count();
        const double simulated = static_cast<double>(frame) * o.frameSeconds;
        char line[200];
        std::snprintf(line, sizeof line, "play: %lld frames, %.3f simulated seconds in %.6f wall seconds (%.0fx real time)\n",
                      frame, simulated, wall, wall > 0.0 ? simulated / wall : 0.0);
        *o.progress << line << std::flush;
    }
    tally.frames = frame;
    tally.restarts = player ? player->restarts() : 0;
    return tally;
}

}  // namespace headless
