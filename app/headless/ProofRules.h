// What a proven replay may hold beyond reaching its time: the run and
// nothing more. No input the game never reads (a named axis other than the
// joystick's), no frames after the finish, and a recorded result (splits,
// the ghost's track) that is the one the re-simulation produced, so what a
// board keeps and serves is exactly the run it ranks.
#pragma once

#include "run/replay/Replay.h"

#include <optional>
#include <string>

namespace headless {

// Why the replay's frames hold input the game never reads; none: they don't.
std::optional<std::string> unreadInput(const run::replay::Replay& replay);

// Why a re-simulation that played `framesPlayed` frames, whose last finish
// was frame `finishFrame` (-1: none), with this result, does not show the
// recorded result and nothing after it; none: it does.
std::optional<std::string> notTheRecordedRun(const run::replay::Replay& replay, std::size_t framesPlayed,
                                             long long finishFrame,
                                             const run::replay::ReplayResult& resimulated);

}  // namespace headless
