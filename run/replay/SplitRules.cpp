/*
 * Turns a run's list of splits into what the player is told: the gap to the best run, whether a
 * stretch is a record, and the panel's rows. markSplit judges the newest split against the kept
 * segments, and recordSegment repeats that judgement before it stores, so a mark has to be taken
 * before its segment is recorded. loadSegments and saveSegments carry the segment map between
 * sessions as one JSON object of seconds.
 */
#include "run/replay/SplitRules.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace run::replay {

std::string segmentKey(int from, int to) {
    auto name = [](int c) { return c == kFinishCheckpoint ? std::string("finish") : std::to_string(c); };
    return name(from) + "-" + name(to);
}

namespace {

// Splits of a finished best run with its finish as the last entry.
std::vector<Split> withFinish(const ReplayResult& r) {
    std::vector<Split> s = r.splits;
    // An unfinished run gets no finish entry, so a finish compared with it has no delta.
    if (r.finished) s.push_back({kFinishCheckpoint, r.time});
    return s;
}

std::string secondsText(float s) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f s", static_cast<double>(s));
    return text;
}

}  // namespace

SplitMark markSplit(const std::vector<Split>& run, const ReplayResult* best, const BestSegments& segments) {
    SplitMark m;
    if (run.empty()) return m;
    const Split& now = run.back();
    // The first split is measured from checkpoint 0 at 0 s. With {1, 4.25} and {2, 9.00} the
    // segment is 4.75 under the key "1-2".
    const Split before = run.size() > 1 ? run[run.size() - 2] : Split{0, 0.0f};
    m.checkpoint = now.checkpoint;
    m.time = now.time;
    m.segment = now.time - before.time;
    if (best)
        for (const Split& s : withFinish(*best))
            if (s.checkpoint == now.checkpoint) m.delta = now.time - s.time;
    auto it = segments.find(segmentKey(before.checkpoint, now.checkpoint));
    // A stretch without a record counts as best; an equal time does not, as the comparison is
    // strict.
    m.bestSegment = it == segments.end() || m.segment < it->second;
    return m;
}

void recordSegment(const std::vector<Split>& run, BestSegments& segments) {
    const SplitMark m = markSplit(run, nullptr, segments);
    if (run.empty() || !m.bestSegment) return;
    const int from = run.size() > 1 ? run[run.size() - 2].checkpoint : 0;
    segments[segmentKey(from, m.checkpoint)] = m.segment;
}

std::string deltaText(float delta) {
    char text[32];
    std::snprintf(text, sizeof text, "%+.2f", static_cast<double>(delta));
    // A lead of 0.004 s prints as "-0.00", which would read as being ahead.
    if (std::string(text) == "-0.00") return "+0.00";
    return text;
}

std::string checkpointLabel(int checkpoint) {
    return checkpoint == kFinishCheckpoint ? "Finish" : "Checkpoint " + std::to_string(checkpoint);
}

std::vector<SplitRow> splitRows(const ReplayResult& best, const BestSegments& segments) {
    std::vector<SplitRow> rows;
    Split before{0, 0.0f};
    for (const Split& s : withFinish(best)) {
        SplitRow row;
        row.label = checkpointLabel(s.checkpoint);
        row.time = secondsText(s.time);
        row.segment = secondsText(s.time - before.time);
        // Without a record the best text stays empty. Otherwise equal shown text is enough: 4.251
        // and a kept 4.249 both read "4.25 s".
        if (auto it = segments.find(segmentKey(before.checkpoint, s.checkpoint)); it != segments.end()) {
            row.best = secondsText(it->second);
            // The kept best is this run's own segment when the run set it.
            row.bestEver = s.time - before.time <= it->second || row.segment == row.best;
        }
        rows.push_back(row);
        before = s;
    }
    return rows;
}

BestSegments loadSegments(const std::string& path) {
    BestSegments out;
    std::ifstream in(path);
    if (!in) return out;
    // With exceptions off, bad JSON gives a discarded value, which fails the object test below.
    const nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
    if (!j.is_object()) return out;  // a damaged file starts over; it is only a best-times cache
    for (const auto& [key, value] : j.items())
        if (value.is_number() && value.get<double>() >= 0.0) out[key] = value.get<float>();
    return out;
}

bool saveSegments(const std::string& path, const BestSegments& segments) {
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    // Written beside the target and renamed once the stream is closed, so a failed write leaves
    // the old file untouched.
    const std::string temp = path + ".part";
    {
        std::ofstream out(temp, std::ios::trunc);
        if (!out) return false;
        out << nlohmann::json(segments).dump(1) << '\n';
        if (!out.flush()) return false;
    }
    return std::rename(temp.c_str(), path.c_str()) == 0;
}

}  // namespace run::replay
