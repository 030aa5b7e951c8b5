// Whether a run is another player's run reported again. Replays on a board
// are public, so a replay alone proves a score only for the player who ran
// it: a reported run whose path (the ghost's track, a point every 0.1 s of
// run clock, which the verifier holds to the re-simulated one) stays within
// a hand's width of a board entry's for the whole run is that entry's run.
// A copy changed where the game reads nothing, or by a hair, still follows
// the same path; two players' own runs never do for long.
#pragma once

#include "run/replay/Replay.h"

#include <vector>

namespace server::games {

inline constexpr float kSamePathMetres = 0.5f;
// Track points two copies may differ by at the end (a hair changes the finish).
inline constexpr std::size_t kSamePathSlackPoints = 3;
// Runs shorter than this many points are too short to tell apart.
inline constexpr std::size_t kSamePathMinPoints = 20;

bool samePath(const std::vector<run::replay::TrackPoint>& a, const std::vector<run::replay::TrackPoint>& b);

}  // namespace server::games
