// Proves reported scores by re-simulating their replays in child processes.
// Warm (the default of the game services): one long-lived `airstrafe replay
// verify-warm` per worker, with the game loaded, forks a fresh child per
// proof under the same caps. Cold:
// the game's own `airstrafe replay verify` (passed its argv directly, never a
// shell) on the server's configuration and maps, with nothing to download,
// under RLIMIT_CPU and RLIMIT_AS, a frame cap and a wall-clock kill. A fixed
// number of workers run at once; reports wait in a bounded queue, so a burst
// costs memory up to the cap and then 503s, never threads. Each check has a
// folder of its own in the server's data folder (the replay, the
// configuration, the verifier's temporary files), removed whatever happens.
#pragma once

#include "server/WorkerPool.h"
#include "server/metrics/Metrics.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace server::games {

struct ProofJob {
    std::string reportId;
    std::string accountId;   // who reported it
    std::string replay;      // the replay file's bytes
    std::string configText;  // the configuration the server serves, as it was at the report
};

struct ProverOptions {
    std::string program;             // the verifier executable; empty: every check is refused
    std::string mapsDir;             // --maps; empty: the verifier's own
    std::filesystem::path tempDir;   // where replay and configuration files live while checked
    int workers = 2;
    std::size_t queue = 256;
    double cpuSeconds = 20.0;
    int memoryMb = 2048;  // 0: no cap
    double wallSeconds = 60.0;
    std::size_t maxFrames = 0;
    bool warm = false;  // a long-lived verifier per worker (replay verify-warm)
    // Set: the workers take their jobs here (proofs waiting in a shared
    // database) instead of from submit()'s queue, looking every
    // `idleSeconds` while there is none.
    std::function<std::optional<ProofJob>()> take;
    double idleSeconds = 0.25;
};


struct ProofVerdict {
    bool proven = false;
    std::string reason;  // why not; empty when proven
};

class ReplayProver {
public:
    // `done` runs on a worker thread for every job that ran.
    using Done = std::function<void(const ProofJob&, const ProofVerdict&)>;
    ReplayProver(ProverOptions options, Done done);
    // Kills running verifiers and drops queued jobs (their reports expire).
    ~ReplayProver();
    ReplayProver(const ReplayProver&) = delete;
    ReplayProver& operator=(const ReplayProver&) = delete;

    // False when the queue is full.
    bool submit(ProofJob job);
    std::size_t waiting() const;

    // One verification on the calling thread (the workers' step).
    ProofVerdict prove(const ProofJob& job);

    class WarmProcess;

private:
    void work(const ProofJob& job, int worker);
    ProofVerdict prove(const ProofJob& job, WarmProcess* warm);
    ProofVerdict proveCold(const ProofJob& job, const std::string& folder);
    // Verifier processes to kill when the prover stops.
    void remember(int pid);
    void forget(int pid);

    ProverOptions options_;
    Done done_;
    mutable std::mutex mutex_;
    std::set<int> running_;  // process ids of verifiers
    bool stopping_ = false;
    std::vector<std::unique_ptr<WarmProcess>> warm_;  // one per worker, and one for prove()'s callers
    std::mutex callerWarmMutex_;
    std::unique_ptr<WorkerPool<ProofJob>> pool_;  // started once the verifiers are
    metrics::GaugeHandle pendingGauge_;  // reset first in the destructor: it reads the queue
};

// Removes the check folders a crashed run left in `tempDir` (those older
// than any check can last).
void clearProofFiles(const std::filesystem::path& tempDir);

}  // namespace server::games
