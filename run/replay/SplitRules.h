// Splits as rules over plain records: the difference to the best run at a
// checkpoint, the best segment ever between two checkpoints, and the rows
// the statistics panel shows for the best run. The finish counts as the
// last checkpoint (kFinishCheckpoint).
#pragma once

#include "run/replay/Replay.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace run::replay {

inline constexpr int kFinishCheckpoint = -1;

// Best segment times ever, keyed "from-to" ("0-1", "3-finish"); 0 is the start.
using BestSegments = std::map<std::string, float>;
std::string segmentKey(int from, int to);

struct SplitMark {
    int checkpoint = 0;
    float time = 0.0f;
    std::optional<float> delta;  // to the best run at the same checkpoint; negative: ahead
    float segment = 0.0f;        // since the checkpoint before (or the start)
    bool bestSegment = false;    // faster than every segment between the same two ever
};

// The mark for the newest entry of `run` (its splits so far, the new one
// last; a finish carries kFinishCheckpoint), against the best run.
SplitMark markSplit(const std::vector<Split>& run, const ReplayResult* best, const BestSegments& segments);
// Keeps the mark's segment when it is a best one.
void recordSegment(const std::vector<Split>& run, BestSegments& segments);

// "+0.31", "-0.42", "+0.00" (two decimals, always signed).
std::string deltaText(float delta);
// "Checkpoint 3" or "Finish".
std::string checkpointLabel(int checkpoint);

// One row of the statistics panel's splits of the best run.
struct SplitRow {
    std::string label;    // "Checkpoint 1", ..., "Finish"
    std::string time;     // "4.25 s"
    std::string segment;  // "4.25 s"
    std::string best;     // best segment ever between the same two, "4.10 s", or empty
    bool bestEver = false;  // this run's segment is that best one
};
std::vector<SplitRow> splitRows(const ReplayResult& best, const BestSegments& segments);

// The best segments file beside the best replay: replays/<map>.<mode>.segments.json.
BestSegments loadSegments(const std::string& path);
bool saveSegments(const std::string& path, const BestSegments& segments);

}  // namespace run::replay
