// The splits of the best run of a map, on a card over the statistics panel:
// for every checkpoint and the finish the run clock, the segment since the
// checkpoint before and the best segment ever between the same two. A
// segment that is the best ever is marked in gold ("Best segment!"), as the
// run screen marks it. A map without a kept run says so.
//
// The card's widgets are scene data (frontend/screens/StatisticsSplitsCard.cpp builds
// them); where the kept runs come from is handed in as `lookup`.
#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/ui/Graphic.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace frontend {

// One row: "Checkpoint 1" / "Finish", "4.25 s", "4.25 s", and the best
// segment ever ("4.10 s", empty when none is kept).
struct SplitsLine {
    std::string label, time, segment, best;
    bool bestEver = false;  // this run's segment is the best ever
};

struct BestRunSplits {
    std::string mode;  // "classic", "speedrun" or "surf"
    float time = 0.0f;
    std::vector<SplitsLine> lines;
};

// The kept best run of a map: classic, or speedrun (surf runs count as
// speedruns, as the records do); none when no finish is kept.
using BestRunLookup = std::function<std::optional<BestRunSplits>(const std::string& map, bool speedrun)>;

inline constexpr ui::Color kBestSegmentGold{1.0f, 0.80f, 0.20f, 1.0f};

class StatisticsSplits : public engine::Component {
public:
    struct LineWidgets {
        engine::ObjectRef row;
        engine::Ref<ui::Text> label, time, segment, best;
    };

    BestRunLookup lookup;
    engine::ObjectRef panel;  // the card's screen, shown by showFor
    engine::Ref<ui::Text> title, summary;
    engine::ObjectRef header;  // the column titles, hidden without a run
    std::vector<LineWidgets> lines;  // a run with more rows shows its first ones and the finish

    // Opens the card on the splits of `map`'s best run, classic for
    // statisticType 0, speedrun otherwise (the statistics switch).
    void showFor(const std::string& map, int statisticType);
    void close();

    // The map shown last (empty: none yet).
    const std::string& shownMap() const { return shownMap_; }

private:
    void fill(const BestRunSplits& run);
    void clearLines();

    std::string shownMap_;
};

// "No run yet": the summary of a map without a kept finish.
std::string noRunText(const std::string& map, bool speedrun);

}  // namespace frontend
