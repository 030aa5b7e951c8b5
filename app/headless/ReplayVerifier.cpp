#include "app/headless/ReplayVerifier.h"

#include "app/ClientSession.h"
#include "app/headless/ProofRules.h"
#include "core/Globals.h"
#include "platform/engine/Engine.h"
#include "platform/input/Input.h"
#include "platform/prefs/PreferenceStore.h"
#include "remote/ConfigParser.h"
#include "remote/StoredConfig.h"
#include "run/Presentation.h"
#include "run/RunRules.h"
#include "run/RunTexts.h"
#include "run/replay/FreshAttempt.h"
#include "run/replay/ReplayPlayback.h"
#include "run/replay/ReplayStart.h"
#include "run/replay/ReplayRecorder.h"
#include "run/replay/RunWatcher.h"
#include "scenes/MapNames.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>

namespace headless {

namespace {

// Shortest text that reads back as the same float.
std::string seconds(float s) {
    // Shortest float text is well under 32 characters, so the "?" is just a fallback should the
    // conversion fail.
    char text[32];
    auto [end, ec] = std::to_chars(text, text + sizeof text, s);
    return ec == std::errc() ? std::string(text, end) : "?";
}

// A private preference store per verification: a replay never touches the
// player's records, and two verifications never share state.
class ScratchStore {
public:
    // Only a name is made up here; two random draws make a clash between verifications unlikely.
    ScratchStore() {
        std::random_device rd;
        path_ = std::filesystem::temp_directory_path() /
                ("airstrafe-verify-" + std::to_string(rd()) + std::to_string(rd()) + ".sqlite");
    }
    // SQLite may leave side files next to the database, so their suffixes are tried as well. The
    // error_code overload keeps a missing file from throwing out of the destructor.
    ~ScratchStore() {
        std::error_code ec;
        for (const char* suffix : {"", "-wal", "-shm", "-journal"})
            std::filesystem::remove(path_.string() + suffix, ec);
    }
    std::string path() const { return path_.string(); }

private:
    std::filesystem::path path_;
};

// Frames a verifier runs to build the scene of an attempt's replay before
// the attempt begins.
constexpr int kMaxWarmUpFrames = 600;
constexpr double kWarmUpFrameSeconds = 1.0 / 60.0;
// How far a race's recorded clock may run from the frames' own time.
constexpr double kRaceClockSlack = 0.1;
constexpr double kRaceClockSlackShare = 0.005;

constexpr char kMemoryStore[] = ":memory:";  // SQLite's name for a database in memory

// Counts the calling thread's computing time alone, so sleeping or a busy machine does not use up
// the cap.
double threadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Segments count together against the frame cap.
std::size_t framesOf(const run::replay::Replay& replay) {
    std::size_t n = replay.frames.size();
    for (const auto& e : replay.earlier) n += framesOf(e);
    return n;
}

}  // namespace

static std::unique_ptr<app::ClientSession> openSessionOn(const VerifyOptions& o, const std::string& storePath,
                                                        std::string& error) {
    app::SessionOptions so;
    so.storePath = storePath;
    so.dataDir = o.dataDir;
    so.mapsDir = o.mapsDir;
    so.scriptedInput = false;
    so.downloadConfig = o.downloadConfig && !o.offline;
    so.offline = o.offline;
    // Signed out: nothing of the run may wait on the network (a sign-in
    // answers at a different frame every time).
    so.signInTimeoutSeconds = 0.0;
    auto session = std::make_unique<app::ClientSession>(so);
    if (!session->open(error)) return nullptr;
    return session;
}

std::unique_ptr<app::ClientSession> openVerifierSession(const VerifyOptions& o, std::string& error) {
    return openSessionOn(o, kMemoryStore, error);
}

// `segmentOnly`: the segment before a resumed attempt, which ends where the
// run left the scene: only a re-simulation that left its recording fails it.
static Verdict resimulate(const run::replay::Replay& replay, const VerifyOptions& o, bool segmentOnly) {
    Verdict v;
    v.map = replay.map;
    v.mode = replay.mode;
    auto refuse = [&](std::string why) {
        v.error = std::move(why);
        return v;
    };
    const auto mode = app::parsePlayMode(replay.mode);
    if (!mode) return refuse("unknown mode \"" + replay.mode + "\"");
    if (!scenes::isMapName(replay.map)) return refuse("unknown map \"" + replay.map + "\"");
    if (replay.movementVersion != run::replay::kMovementVersion)
        return refuse("recorded with movement version " + std::to_string(replay.movementVersion) + ", this build has " +
                      std::to_string(run::replay::kMovementVersion));
    if (replay.mapChecksum != run::replay::mapChecksum(o.mapsDir, replay.map))
        return refuse("map checksum differs: the replay was recorded on another version of " + replay.map);
    if (o.maxFrames && framesOf(replay) > o.maxFrames)
        return refuse("too long: " + std::to_string(framesOf(replay)) + " frames, the cap is " +
                      std::to_string(o.maxFrames));
    if (auto why = unreadInput(replay)) return refuse(*why);
    const run::replay::AttemptStart& start = replay.start;
    const bool resumed = !start.fromScene && start.resumedCheckpoint > 0;
    double earlierCpu = 0.0;
    if (resumed) {
        // The run was carried over a scene reload: the segment before it
        // must reach that checkpoint with that clock.
        if (replay.earlier.size() != 1) return refuse("a resumed attempt comes without the segment before it");
        VerifyOptions own = o;
        own.openSession = nullptr;
        const Verdict before = resimulate(replay.earlier.front(), own, true);
        if (before.error) return refuse("the segment before the resume: " + *before.error);
        if (before.endCheckpoint != start.resumedCheckpoint || before.endCheckpointClock != start.resumedClock)
            return refuse("the segment before the resume left checkpoint " + std::to_string(before.endCheckpoint) +
                          " at " + seconds(before.endCheckpointClock) + " s, not checkpoint " +
                          std::to_string(start.resumedCheckpoint) + " at " + seconds(start.resumedClock) + " s");
        earlierCpu = before.cpuSeconds;
    }

    std::optional<ScratchStore> store;
    std::unique_ptr<app::ClientSession> owned;
    if (!o.openSession || !replay.earlier.empty()) {
        if (!o.memoryStore) store.emplace();
        std::string error;
        owned = openSessionOn(o, store ? store->path() : std::string(kMemoryStore), error);
        if (!owned) return refuse(error);
    }
    struct Leave {
        std::unique_ptr<app::ClientSession>& session;
        bool leave;
        ~Leave() {
            if (leave) (void)session.release();
        }
    } leave{owned, o.leaveSession};
    app::ClientSession& session = owned ? *owned : *o.openSession;
    std::string error;
    // The re-simulation needs no HUD texts.
    const run::PresentationOffScope presentationOff;
    if (o.configText) {
        const remote::ConfigParseResult parsed = remote::parseConfiguration(*o.configText);
        if (!parsed.ok || parsed.keys.empty()) return refuse("the configuration given cannot be read");
        remote::storeConfigKeys(prefs::store(), parsed.keys);
    }
    run::replay::storeMovementSettings(replay.settings);
    input::get().reset();
    engine::Engine& e = session.engine();
    // After loadMap, whose own frame sets the mode: the recording starts with
    // the frame that builds the scene.
    if (!session.loadMap(replay.map, *mode, error)) return refuse(error);
    if (!replay.start.fromScene) {
        // A replay of one attempt: build the scene, wait for the player's
        // hand-over, and begin the attempt as the recording did.
        run::replay::startFresh(e);
        if (resumed) {
            // As a run carried over a reload resumes: at its checkpoint, with its clock.
            Globals::inGame = true;
            Globals::lastRespawn = start.resumedCheckpoint;
            Globals::lastTime = start.resumedClock;
        }
        int warm = 0;
        for (; warm < kMaxWarmUpFrames && !run::replay::attemptCanBegin(e); ++warm) e.runFrame(kWarmUpFrameSeconds);
        if (warm == kMaxWarmUpFrames || !run::replay::beginAttempt(e, replay.start))
            return refuse("the map's player was never set up: the attempt cannot begin");
    }
    run::replay::ReplayPlayback playback(e, replay);
    run::replay::RunWatcher watcher(e);
    const double cpuStart = threadCpuSeconds();
    bool overCpu = false;
    // The watcher looks where the recorder looked: at the start of the next
    // frame, before its events.
    playback.onFrameStart = [&] {
        if (playback.framesPlayed() > 0) watcher.afterFrame();
    };
    playback.onInputTaken = [&] { watcher.beforeFrame(); };
    double frameClock = 0.0;  // the scaled time the frames gave the run
    double raceClockDrift = 0.0;
    while (!playback.done()) {
        e.runFrame(playback.nextFrameSeconds());
        if (!playback.divergence().empty()) break;
        frameClock += static_cast<double>(e.time().deltaTime());
        if (playback.raceClocks() > 0) {
            const double drift = static_cast<double>(Globals::Time) - frameClock;
            if (std::abs(drift) > std::abs(raceClockDrift)) raceClockDrift = drift;
        }
        if (o.maxCpuSeconds > 0.0 && playback.framesPlayed() % 64 == 0 &&
            threadCpuSeconds() - cpuStart > o.maxCpuSeconds) {
            overCpu = true;
            break;
        }
    }
    if (playback.done()) watcher.afterFrame();  // the last frame
    v.cpuSeconds = threadCpuSeconds() - cpuStart + earlierCpu;
    v.endCheckpoint = Globals::lastRespawn;
    v.endCheckpointClock = Globals::lastTime;
    v.frames = playback.framesPlayed();
    v.result = watcher.resultSoFar();
    v.finished = watcher.result().finished;
    v.time = watcher.result().time;
    v.valid = watcher.result().valid;

    if (segmentOnly) {
        if (overCpu) return refuse("re-simulation took more than its CPU cap of " + seconds(static_cast<float>(o.maxCpuSeconds)) + " s");
        if (!playback.divergence().empty()) return refuse(playback.divergence());
        return v;
    }
    const run::replay::ReplayResult& claimed = replay.result;
    if (overCpu) return refuse("re-simulation took more than its CPU cap of " + seconds(static_cast<float>(o.maxCpuSeconds)) + " s");
    if (!playback.divergence().empty()) return refuse(playback.divergence());
    // A racer's clock is the room's: it may drift from the frames' time by
    // what the network and the frame pacing add (measured: 24 ms over a 38 s
    // race), never by more.
    if (std::abs(raceClockDrift) > kRaceClockSlack + kRaceClockSlackShare * frameClock) {
        char line[160];
        std::snprintf(line, sizeof line, "the race clock ran %.3f s apart from the frames' %.3f s", raceClockDrift,
                      frameClock);
        return refuse(line);
    }
    if (!v.finished) return refuse("the re-simulated run does not finish");
    if (!claimed.finished) return refuse("the replay does not claim a finish");
    if (v.time != claimed.time)
        return refuse("time differs: recorded " + seconds(claimed.time) + " s, re-simulated " + seconds(v.time) + " s");
    if (!v.valid) return refuse("the time " + seconds(v.time) + " s is not above the map's minimum time");
    if (auto why = notTheRecordedRun(replay, v.frames, watcher.finishFrame(), v.result)) return refuse(*why);
    return v;
}

Verdict verifyReplay(const run::replay::Replay& replay, const VerifyOptions& options) {
    return resimulate(replay, options, false);
}

nlohmann::json toJson(const Verdict& v) {
    nlohmann::json j;
    j["map"] = v.map;
    j["mode"] = v.mode;
    j["finished"] = v.finished;
    // The board's number: whole milliseconds, cut off (the summary of a
    // play keeps the exact clock beside it).
    j["time"] = run::boardSeconds(v.time);
    j["valid"] = v.valid;
    j["frames"] = v.frames;
    j["error"] = v.error ? nlohmann::json(*v.error) : nlohmann::json(nullptr);
    return j;
}

}  // namespace headless
