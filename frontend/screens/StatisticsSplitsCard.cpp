#include "frontend/screens/StatisticsSplitsCard.h"

#include "frontend/screens/MenuWidgets.h"
#include "platform/engine/Engine.h"
#include "run/replay/BestReplays.h"
#include "run/replay/SplitRules.h"

namespace scenes {

using engine::GameObject;
using engine::ObjectRef;
using namespace menu;

namespace {

constexpr int kLines = 6;  // the maps have up to four checkpoints; a longer run shows its first rows and the finish
constexpr float kRowTop = 250.0f, kRowStep = 62.0f;
// Column left edges and widths on the card.
constexpr float kColumns[][2] = {{60, 330}, {400, 220}, {640, 220}, {880, 320}};

}  // namespace

frontend::StatisticsSplits& buildSplitsCard(engine::Engine& e, GameObject& canvas) {
    GameObject& screen = ui::makePanel(e, "splitsPanel", canvas, Placement::fill(), ui::colors::dim);
    GameObject& card = ui::makePanel(e, "card", screen, Placement::at(kCentre, {0, 0}, {1260, 760}), kCard);
    auto& splits = screen.addComponent<frontend::StatisticsSplits>();
    splits.panel = ObjectRef(&screen);
    splits.title = engine::Ref<ui::Text>(
        &label(e, "title", card, Placement::at(kTop, {0, 30}, {1160, 80}), "Splits", 52.0f, ui::TextAlign::Center));
    splits.summary =
        engine::Ref<ui::Text>(&label(e, "summary", card, Placement::at(kTop, {0, 112}, {1160, 72}), "", 30.0f,
                                     ui::TextAlign::Center));  // two lines fit
    splits.summary->color = kMuted;

    // A column's cell in `parent`, which starts `inset` from the card's left edge.
    auto cell = [&](GameObject& parent, const char* name, int column, const std::string& text, float inset) -> ui::Text& {
        const float x = kColumns[column][0] - inset, w = kColumns[column][1];
        return label(e, name, parent, Placement::at(kTopLeft, {x, 0}, {w, 56}), text, 32.0f,
                     column == 0 ? ui::TextAlign::Left : ui::TextAlign::Right);
    };
    GameObject& header = ui::makeRect(e, "header", card, Placement::at(kTopLeft, {0, 190}, {1260, 56}));
    const char* titles[] = {"Checkpoint", "Time", "Segment", "Best segment"};
    for (int c = 0; c < 4; ++c) cell(header, titles[c], c, titles[c], 0.0f).color = kMuted;
    splits.header = ObjectRef(&header);
    for (int i = 0; i < kLines; ++i) {
        GameObject& row = ui::makePanel(e, "line_" + std::to_string(i), card,
                                        Placement::at(kTopLeft, {40, kRowTop + kRowStep * static_cast<float>(i)}, {1180, 56}),
                                        i % 2 == 0 ? kButton : ui::colors::clear);
        frontend::StatisticsSplits::LineWidgets w;
        w.row = ObjectRef(&row);
        auto at = [&](const char* name, int column) { return engine::Ref<ui::Text>(&cell(row, name, column, "", 40.0f)); };
        w.label = at("label", 0);
        w.time = at("time", 1);
        w.segment = at("segment", 2);
        w.best = at("best", 3);
        splits.lines.push_back(w);
        row.setActive(false);
    }
    header.setActive(false);
    button(e, "okButton", card, Placement::at(kBottom, {0, -40}, {360, 100}), "OK", [s = engine::Ref(&splits)] {
        if (s) s->close();
    }, kAccent);
    splits.lookup = keptBestRun;
    screen.setActive(false);
    return splits;
}

std::optional<frontend::BestRunSplits> keptBestRun(const std::string& map, bool speedrun) {
    const run::replay::BestReplays kept;
    std::optional<run::replay::Replay> best;
    std::string mode;
    const std::vector<std::string> modes = speedrun ? std::vector<std::string>{"speedrun", "surf"}
                                                    : std::vector<std::string>{"classic"};
    for (const std::string& m : modes) {
        std::optional<run::replay::Replay> r = kept.load(map, m);
        if (!r || !r->result.finished || !r->result.valid) continue;
        if (!best || r->result.time < best->result.time) {
            best = std::move(r);
            mode = m;
        }
    }
    if (!best) return std::nullopt;
    frontend::BestRunSplits out;
    out.mode = mode;
    out.time = best->result.time;
    const run::replay::BestSegments segments = run::replay::loadSegments(kept.segmentsPathOf(map, mode));
    for (const run::replay::SplitRow& r : run::replay::splitRows(best->result, segments))
        out.lines.push_back({r.label, r.time, r.segment, r.best, r.bestEver});
    return out;
}

}  // namespace scenes
