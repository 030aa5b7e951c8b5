// The statistics panel's splits card (frontend/StatisticsSplits.h): its
// widgets, and its lookup of the best runs kept in the data folder.
#pragma once

#include "frontend/StatisticsSplits.h"

namespace engine {
class Engine;
class GameObject;
}  // namespace engine

namespace scenes {

// Builds the card's screen (hidden) on the menu canvas, above the
// statistics page; its OK button closes it.
frontend::StatisticsSplits& buildSplitsCard(engine::Engine& e, engine::GameObject& canvas);

// The best run kept in <data folder>/replays (run/replay/BestReplays.h):
// classic, or the faster of speedrun and surf.
std::optional<frontend::BestRunSplits> keptBestRun(const std::string& map, bool speedrun);

}  // namespace scenes
