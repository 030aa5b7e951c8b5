// `airstrafe replay verify-warm`: the game server's long-lived verifier. It
// starts once with the game's libraries, maps and code paths loaded (one
// re-simulation of an empty run warms them), then proves one replay per
// line it reads: the line names a check folder holding replay.asrp and
// configs.bcf. Each proof runs in a child forked for it, under the caps
// (CPU, address space, wall clock), with no descriptor of the parent's but
// its answer pipe and the check folder as its scratch folder, so one proof
// never sees another's state. Per proof it writes one JSON line:
//   {"exit": 0 proven | 1 not proven | 2 unreadable | -1 killed, "signal": n,
//    "cpu_seconds": x, "verdict": {...} | null, "error": text | null}
#pragma once

#include <cstddef>
#include <iosfwd>
#include <string>

namespace headless {

struct WarmVerifierOptions {
    std::string mapsDir;
    std::size_t maxFrames = 0;
    double cpuSeconds = 20.0;
    int memoryMb = 2048;  // 0: no cap
    double wallSeconds = 60.0;
};

// Until `in` ends; 0.
int runWarmVerifier(const WarmVerifierOptions& options, std::istream& in, std::ostream& out);

}  // namespace headless
