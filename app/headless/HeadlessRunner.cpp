#include "app/headless/HeadlessRunner.h"

#include "app/ClientSession.h"
#include "app/headless/BotDriver.h"
#include "app/headless/TouchControls.h"
#include "core/Globals.h"
#include "core/LocalPlayer.h"
#include "core/MapCatalogue.h"
#include "core/PrefKeys.h"
#include "platform/engine/Engine.h"
#include "platform/input/ScriptedInput.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/prefs/PreferenceStore.h"
#include "remote/ExcelParser.h"
#include "platform/rooms/RoomClient.h"
#include "platform/ui/Graphic.h"
#include "run/BHopController.h"
#include "run/RunRules.h"
#include "run/replay/ReplayRecorder.h"
#include "run/BHopSpectator.h"
#include "run/raceController.h"

#include <chrono>
#include <thread>

#include <charconv>
#include <cstdio>

namespace headless {

namespace {

using app::PlayMode;

constexpr const char* kLocalPlayer = core::kLocalPlayerName;
// Frames between the local player appearing and the first input: the HUD
// relay hands over the HUD and runs the run set-up, which clears the touch
// counters, so a press before it would be forgotten.
constexpr int kHandOverFrames = 2;

struct StoredProgress {
    float record = 0.0f;
    int bp = 0;
    int rank = 0;
};

StoredProgress readProgress(const std::string& recordKey) {
    const prefs::PreferenceStore& s = prefs::store();
    return {s.getFloat(recordKey), s.getInt(core::keys::kBpoints), s.getInt(core::keys::kRank)};
}

std::optional<int> wholeNumber(const std::string& text) {
    int v = 0;
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, v);
    if (ec != std::errc() || p != end || text.empty()) return std::nullopt;
    return v;
}

// "Min time" as the finish reads it: the scene's reader, the map's column.
std::optional<int> minTimeOf(engine::Engine& e, const std::string& map, bool speedrun) {
    const int position = core::buildPositionOf(map);
    if (position < 0) return std::nullopt;
    auto* reader = e.findObjectOfType<remote::ExcelParser>();
    if (!reader) return std::nullopt;
    const int column = speedrun ? core::speedrunColumn(position) : core::classicColumn(position);
    return wholeNumber(reader->GetValueByKey(run::kMinTimeKey, column));
}

std::string textOf(const engine::ObjectRef& o) {
    const engine::GameObject* g = o.get();
    const auto* t = g ? g->getComponent<ui::Text>() : nullptr;
    return t ? t->text : std::string();
}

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

bool playHeadless(app::ClientSession& session, const HeadlessOptions& o, RunSummary& out, std::string& error) {
    const bool speedrun = run::boardModeOf(app::playModeName(o.mode)) == run::BoardMode::Speedrun;
    const std::string recordKey = speedrun ? o.map + core::keys::kSpeedRecordSuffix : o.map;
    const StoredProgress before = readProgress(recordKey);

    std::optional<bot::CoursePath> course;
    if (o.bot && !(course = loadCourse(o.map, error))) return false;
    if (!session.loadMap(o.map, o.mode, error)) return false;
    if (o.online) enterRole(*o.online, o.map);
    const raceController::Tally talliedBefore = raceController::tally;
    std::string roomName;
    std::optional<RunSummary::Watched> watched;
    double raceOverAt = -1.0;  // simulated seconds when a racer heard the first result
    const auto wallStart = std::chrono::steady_clock::now();

    engine::Engine& e = session.engine();
    std::optional<run::replay::ReplayRecorder> recorder;
    // An online run records from its player's hand-over: the frames before
    // it wait on the network.
    if (o.record)
        recorder.emplace(e, o.map, app::playModeName(o.mode),
                         o.online ? run::replay::RecordFrom::Attempt : run::replay::RecordFrom::BuildingFrame);
    // The frames the session ran before (as many as the network took to
    // answer the sign-in and the configuration) leave part of a fixed step
    // accumulated; the run starts from none, so the same map, mode and
    // input give the same run (a recording starts the same way).
    else e.time().restartFixedSteps();
    if (o.afterLoad) o.afterLoad(e);
    TouchControls touch(e, session.input());
    std::optional<BotDriver> player;
    if (course) player.emplace(*course, touch);
    OnlineActs acts(o.acts);
    const long long maxFrames = static_cast<long long>(o.maxSeconds / o.frameSeconds + 0.5);
    long long frame = 0, readyFrame = -1;
    std::size_t nextEvent = 0;
    double nextProgress = o.progressEvery;
    bool wasDead = false;
    bool wasFinished = false;
    int deaths = 0;
    float finishClock = 0.0f;
    bool finishedOnline = false;
    double nextTargetAt = -1.0;  // the viewer's next "Next player" press
    int nextPresses = 0;
    bool viewChanged = false;
    std::vector<std::string> targets;
    std::string lastTarget;
    std::optional<int> minTime;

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
    for (; frame < maxFrames && (o.online || !Globals::Finish); ++frame) {
        if (o.online) {
            // Keep pace with the server's clock.
            std::this_thread::sleep_until(wallStart + std::chrono::duration<double>(static_cast<double>(frame) * o.frameSeconds));
            if (const rooms::RoomInfo* room = rooms::client().currentRoom()) roomName = room->name;
        }
        // The finish reads the clock during the movement step; the clock then
        // still adds this frame's time, so keep the value from before it.
        const float clockBefore = Globals::Time;
        e.runFrame(o.frameSeconds);
        // Online, the run goes on past the finish (a race restarts at its
        // result, which clears the flag): the first finish of a running
        // clock is the one the summary reports.
        if (Globals::Finish && !wasFinished && !(o.online && finishedOnline)) {
            finishClock = clockBefore;
            if (BHopController* fb = localController(e)) minTime = fb->minimumTime();
            if (o.online && clockBefore > 0.0f) finishedOnline = true;
        }
        if (Globals::Dead && !wasDead) ++deaths;
        wasDead = Globals::Dead;
        wasFinished = Globals::Finish;
        const double t = static_cast<double>(frame + 1) * o.frameSeconds;
        if (o.online && acts.afterFrame(e, t)) {
            // A new player object after a role switch: hand-over and bot start over.
            readyFrame = -1;
            if (course) player.emplace(*course, touch);
        }
        if (o.online) {
            if (auto* viewer = e.findObjectOfType<BHopSpectator>(); viewer && viewer->isLocalViewer()) {
                // The viewer screen's controls, pressed where a finger would.
                if (o.acts.nextTargetEvery > 0.0 && viewer->targetPresent() && t >= nextTargetAt) {
                    if (nextTargetAt >= 0.0 && touch.tap("viewNextButton")) ++nextPresses;
                    nextTargetAt = t + o.acts.nextTargetEvery;
                }
                if (o.acts.changeView && !viewChanged && viewer->targetPresent())
                    viewChanged = touch.tap("viewChangeViewButton");
                if (viewer->targetPresent() && viewer->targetNickname() != lastTarget)
                    targets.push_back(viewer->targetNickname());
                lastTarget = viewer->targetPresent() ? viewer->targetNickname() : std::string();
                if (viewer->heardHost())
                    watched = RunSummary::Watched{viewer->targetNickname(), viewer->lastSpeed, viewer->secondsCount,
                                                  textOf(viewer->speedText), textOf(viewer->secondsText),
                                                  viewer->isFpv};
                if (watched && !viewer->targetPresent()) break;  // the host has gone
            }
            if (o.online->role == OnlineRole::Race && raceOverAt < 0.0 && raceController::tally.races > talliedBefore.races)
                raceOverAt = t;
            if (raceOverAt >= 0.0 && t - raceOverAt >= o.afterRaceSeconds) {
                ++frame;
                break;
            }
        }
        if (o.progress && o.progressEvery > 0.0 && t >= nextProgress) {
            printProgress(*o.progress, t, localController(e), deaths);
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
    if (recorder) {
        recorder->endFrames();
        *o.record = recorder->finishedReplay() ? *recorder->finishedReplay() : recorder->replay();
    }
    const StoredProgress after = readProgress(recordKey);
    out = RunSummary{};
    out.map = o.map;
    out.mode = app::playModeName(o.mode);
    out.finished = Globals::Finish || finishedOnline;
    out.deaths = deaths;
    out.time = finishClock;
    out.minTime = out.finished ? minTime : minTimeOf(e, o.map, speedrun);
    out.valid = out.finished && run::finishCounts(finishClock, out.minTime);
    out.recordBefore = before.record;
    out.recordAfter = after.record;
    out.bpBefore = before.bp;
    out.bpAfter = after.bp;
    out.rankBefore = before.rank;
    out.rankAfter = after.rank;
    out.leaderboard = speedrun ? core::set_MapIDSpeed(o.map) : core::set_MapID(o.map);
    out.simulatedSeconds = static_cast<double>(frame) * o.frameSeconds;
    out.restarts = player ? player->restarts() : 0;
    if (o.online) {
        out.online = true;
        out.room = roomName;
        out.role = onlineRoleName(o.online->role);
        out.nickname = rooms::client().nickName().empty() ? Globals::nickname : rooms::client().nickName();
        if (o.online->role == OnlineRole::Race) {
            const raceController::Tally& now = raceController::tally;
            RunSummary::RaceTally race;
            race.races = now.races - talliedBefore.races;
            race.won = now.won - talliedBefore.won;
            race.bpWon = now.bpWon - talliedBefore.bpWon;
            if (race.races > 0) race.winner = now.winner;
            out.race = race;
        }
        out.watched = watched;
        out.switches = acts.switches();
        out.resumed = acts.resumed();
        out.slashes = acts.slashesSent();
        out.nextPresses = nextPresses;
        out.targets = targets;
    }
    touch.attach(nullptr);
    return true;
}

}  // namespace headless
