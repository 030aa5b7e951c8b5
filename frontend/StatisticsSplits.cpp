/*
 * Fills and shows a card for one map. showFor asks the lookup for a kept run and takes one of two
 * ways: fill writes the summary and rows, while clearLines hides them before a muted message is
 * put in the summary. The panel is activated last, once its contents are set. Widget references
 * are tested before use, so an unset one is skipped.
 */
#include "frontend/StatisticsSplits.h"

#include "core/MapCatalogue.h"
#include "frontend/MenuRules.h"

namespace frontend {

namespace {

const ui::Color kPlain{0.95f, 0.95f, 0.95f, 1.0f};
const ui::Color kMutedText{0.7f, 0.74f, 0.8f, 1.0f};

void put(const engine::Ref<ui::Text>& t, const std::string& text, ui::Color colour = kPlain) {
    if (ui::Text* w = t.get()) {
        w->text = text;
        w->color = colour;
    }
}

}  // namespace

std::string noRunText(const std::string& map, bool speedrun) {
    return std::string("No run yet in ") + (speedrun ? "speedrun or surf" : "classic") + ". Finish " + map +
           " and the splits of your best run show here.";
}

void StatisticsSplits::showFor(const std::string& map, int statisticType) {
    // Any value but 0 counts as speedrun, negative ones included.
    const bool speedrun = statisticType != 0;
    shownMap_ = map;
    // The name as the statistics list shows it.
    const std::string shownName = speedrun ? core::replace_MapID(map) : map;
    put(title, "Splits: " + (shownName.empty() ? map : shownName));
    // An unset lookup is treated as no run, and so is a run without lines below.
    const std::optional<BestRunSplits> run = lookup ? lookup(map, speedrun) : std::nullopt;
    if (run && !run->lines.empty()) {
        fill(*run);
    } else {
        clearLines();
        put(summary, noRunText(map, speedrun), kMutedText);
    }
    if (engine::GameObject* p = panel.get()) p->setActive(true);
}

void StatisticsSplits::close() {
    if (engine::GameObject* p = panel.get()) p->setActive(false);
}

void StatisticsSplits::fill(const BestRunSplits& run) {
    put(summary, "Your best " + run.mode + " run: " + recordText(run.time), kMutedText);
    if (engine::GameObject* h = header.get()) h->setActive(true);
    // More rows than the card has: the first ones, and the finish last.
    std::vector<const SplitsLine*> shown;
    // Pointers into run.lines avoid copying the strings; they hold because run outlives this call
    // and its lines are not changed.
    for (const SplitsLine& l : run.lines) shown.push_back(&l);
    if (!lines.empty() && shown.size() > lines.size()) {
        shown.resize(lines.size());
        shown.back() = &run.lines.back();
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const LineWidgets& w = lines[i];
        // Rows past the run's end are switched off, which also removes those left from a longer
        // run shown before.
        if (engine::GameObject* row = w.row.get()) row->setActive(i < shown.size());
        if (i >= shown.size()) continue;
        const SplitsLine& l = *shown[i];
        put(w.label, l.label);
        put(w.time, l.time);
        put(w.segment, l.segment, l.bestEver ? kBestSegmentGold : kPlain);
        if (l.bestEver) put(w.best, "Best segment!", kBestSegmentGold);
        else put(w.best, l.best, kMutedText);
    }
}

void StatisticsSplits::clearLines() {
    if (engine::GameObject* h = header.get()) h->setActive(false);
    for (const LineWidgets& w : lines)
        if (engine::GameObject* row = w.row.get()) row->setActive(false);
}

}  // namespace frontend
