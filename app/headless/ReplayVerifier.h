// Re-simulates a replay through the real game: a fresh session on a scratch
// preference store with the replay's movement settings, the map scene, the
// controller, triggers and run lifecycle, fed the recorded frames. The
// verdict says whether the re-simulated run finished, at which clock, and
// whether that proves the recorded result.
#pragma once

#include "run/replay/Replay.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <string>

namespace app {
class ClientSession;
}

namespace headless {

struct VerifyOptions {
    std::string dataDir;      // built-in backend's data; empty: the user's data folder
    std::string mapsDir;      // empty: the default maps folder
    std::size_t maxFrames = 0;  // 0: no cap beyond the file format's
    double maxCpuSeconds = 0.0; // CPU time of the re-simulation before it gives up; 0: none
    bool downloadConfig = true;
    // A server's check: no backend, nothing downloaded, the map's minimum
    // time read from this configuration text (the one the server serves).
    bool offline = false;
    std::optional<std::string> configText;
    // The scratch preference store in memory, not in a temporary file (a
    // child that ends with its proof).
    bool memoryStore = false;
    // The session is left standing when the verdict is in (a child that
    // exits with its proof skips tearing the scene down).
    bool leaveSession = false;
    // A session opened by openVerifierSession with these options and not
    // used since, taken as the scene's (a warm verifier's child, forked from
    // the parent that opened it). Not for a replay with earlier segments:
    // each of those needs a session of its own.
    app::ClientSession* openSession = nullptr;
};

struct Verdict {
    std::string map;
    std::string mode;
    bool finished = false;
    float time = 0.0f;
    bool valid = false;
    std::size_t frames = 0;             // frames re-simulated
    double cpuSeconds = 0.0;            // CPU time of the re-simulation (this thread), scene build included
    std::optional<std::string> error;   // why the replay does not prove its result; none: proven
    run::replay::ReplayResult result;   // what the re-simulation produced (splits, track)
    int endCheckpoint = 0;              // the run's last checkpoint after the last frame
    float endCheckpointClock = 0.0f;    // and the clock it was reached at
    bool proven() const { return !error.has_value(); }
};

// The session a verification runs in, open, its store in memory.
std::unique_ptr<app::ClientSession> openVerifierSession(const VerifyOptions& options, std::string& error);

Verdict verifyReplay(const run::replay::Replay& replay, const VerifyOptions& options = {});

// {"map", "mode", "finished", "time", "valid", "frames", "error"}, time as the
// board holds it (whole milliseconds, cut off).
nlohmann::json toJson(const Verdict& v);

}  // namespace headless
