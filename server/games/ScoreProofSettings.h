// How the game services prove scores: every report carries its run's replay
// and a child process re-simulates it (the game's own `airstrafe replay
// verify`) under CPU, memory, wall-clock and frame caps, a few at a time.
// The operator sets these in <data>/server-settings.json, section
// "score_proofs"; `airstrafe-server --score-proofs` and `--verifier` win over
// the file. docs/game-services.md explains each one.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace server::games {

struct ScoreProofSettings {
    bool required = true;         // "mode": "required" | "off" (scores taken unproven)
    std::string verifier;         // program to run; empty: the module's default
    // "verifier_mode": "warm" keeps one verifier process per worker with the
    // game loaded, forking a fresh child per proof; "cold" starts the
    // program anew for every proof.
    bool warmVerifier = true;
    std::string mapsDir;          // maps the replays must match; empty: the verifier's own
    int workers = 2;              // verifications running at once
    int queue = 256;              // reports waiting for a worker; beyond: 503
    double cpuSeconds = 20.0;     // CPU time of one verifier process (RLIMIT_CPU and the verifier's cap)
    int memoryMb = 2048;          // address space of one verifier process; 0: no cap
    double wallSeconds = 60.0;    // a verifier still running after this is killed
    std::size_t maxFrames = 60u * 60u * 240u;     // an hour at 240 frames per second
    std::size_t maxReplayBytes = 4u * 1024u * 1024u;  // decoded replay in a report
    double pendingSeconds = 600.0;  // a report not judged by then reads as expired
    int pendingPerAddress = 16;     // reports from one address waiting for their proof at once
    // "refuse_copies": a run that follows another player's board entry is
    // refused as theirs. Off only for load tests that report one run from
    // many accounts.
    bool refuseCopies = true;
};

// Reads the "score_proofs" section of the settings file over `settings`
// (keys left out keep their value). A missing file or section is no error.
// False with `error` naming the file and key when a value is wrong.
bool loadScoreProofSettings(const std::filesystem::path& file, ScoreProofSettings& settings, std::string& error);

}  // namespace server::games
