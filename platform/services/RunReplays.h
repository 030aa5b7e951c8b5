// Hands the replay of a finished run from the recorder to the score report
// of that finish. The run's lifecycle reports its score on the frame of the
// finish; the recorder completes the replay a moment later (when it has seen
// that frame end). The report waits here for it: the next replay offered
// with the same score is that run's.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace services {

using RunReplayReady = std::function<void(std::optional<std::string> replay)>;

// Waits for the replay of a finish with this score: `ready` runs once, with
// the replay file's bytes as soon as the recorder offers it, or with nullopt
// after `seconds` of wall time without one (no recorder: the run was not
// recorded), checked on the main thread.
void awaitRunReplay(std::int64_t scoreMs, RunReplayReady ready, double seconds = 5.0);

// Whether a report waits for a replay with this score (so the recorder only
// encodes what someone takes).
bool runReplayAwaited(std::int64_t scoreMs);
// Gives the replay to the reports waiting for this score.
void offerRunReplay(std::int64_t scoreMs, const std::string& replay);

}  // namespace services
