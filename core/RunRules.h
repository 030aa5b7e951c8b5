// The rules a finished run is judged by, header-only so that the game, the
// headless runner, the replay watcher and the game server (which links no
// game library) read the same lines. The game includes them as run/RunRules.h.
#pragma once

#include <cmath>
#include <cstdint>
#include <optional>
#include <string_view>

namespace core {

// The configuration key of each map's least time, seconds per column.
inline constexpr char kMinTimeKey[] = "Min time";

// A finish counts when its time is above the map's "Min time" (seconds): a
// time equal to the minimum does not count, and a map with no number in the
// configuration counts from 0.
inline bool finishCounts(float seconds, std::optional<int> minTimeSeconds) {
    return seconds > static_cast<float>(minTimeSeconds.value_or(0));
}

// Leaderboard score of a finish time: seconds x 1000 in single precision,
// truncated toward zero; 0 for a time that is not a number.
inline std::int64_t scoreMillis(float seconds) {
    const float ms = seconds * 1000.0f;  // single precision, as the board expects
    if (!std::isfinite(ms)) return 0;
    return static_cast<std::int64_t>(std::trunc(ms));
}

// A finish as the board holds it, in seconds: whole milliseconds, cut off
// (the time that the summary, the verifier and the board all print).
inline double boardSeconds(float seconds) { return static_cast<double>(scoreMillis(seconds)) / 1000.0; }

// The least score a board takes for a "Min time" of so many seconds.
inline std::int64_t minScoreMillis(std::int64_t minTimeSeconds) { return minTimeSeconds * 1000; }

// The board's side of finishCounts: a counted finish just above the minimum
// truncates to exactly the minimum's milliseconds, so the board takes scores
// at or above it.
inline bool boardTakesScore(std::int64_t scoreMs, std::int64_t minScoreMs) { return scoreMs >= minScoreMs; }

// The two boards of a map. Surf runs count as speedruns.
enum class BoardMode { Classic, Speedrun };

// The board of a run of mode "classic", "speedrun" or "surf"; any other
// text is no speed mode, so classic.
inline BoardMode boardModeOf(std::string_view mode) {
    return mode == "speedrun" || mode == "surf" ? BoardMode::Speedrun : BoardMode::Classic;
}

}  // namespace core
