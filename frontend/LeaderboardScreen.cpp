#include "frontend/LeaderboardScreen.h"

#include "core/MapCatalogue.h"
#include "core/Settings.h"
#include "platform/engine/Engine.h"
#include "platform/ui/Button.h"
#include "platform/ui/WidgetFactory.h"

#include <cstdio>

namespace {

// The map and mode a board belongs to, for the title; the id itself when
// the settings do not know it.
std::string boardTitle(const std::string& board) {
    // Looks through the settings for the scene whose classic or speed id equals the board; the
    // first match wins.
    for (const auto& [scene, ids] : core::settings().leaderboards) {
        if (ids.classic == board) return scene + " - classic";
        if (ids.speed == board) return scene + " - speedrun";
    }
    return board;
}

}  // namespace

void LeaderboardScreen::awake() {
    // The callback holds a Ref and checks it at each call, rather than relying on a raw this
    // pointer that could outlive the component.
    engine::Ref<LeaderboardScreen> self(this);
    services::setLeaderboardPresenter([self](const services::ScoresResult& r) {
        if (LeaderboardScreen* screen = self.get()) screen->show(r);
    });
}

void LeaderboardScreen::onDestroy() {
    services::setLeaderboardPresenter(nullptr);
}

std::string LeaderboardScreen::rowText(const services::ScoreRow& row) {
    char seconds[32];
    // Milliseconds become seconds with three decimals: a scoreMs of 12345 prints as "12.345".
    std::snprintf(seconds, sizeof seconds, "%.3f", static_cast<double>(row.scoreMs) / 1000.0);
    return std::to_string(row.rank) + ". " + row.name + "  " + seconds + " s";
}

void LeaderboardScreen::show(const services::ScoresResult& result) {
    if (title) title->text = boardTitle(result.board);
    // Each row is rewritten on every call, so nothing of the previous board remains. With four
    // results, rows 0 to 3 get scores and the rest are blanked; results beyond the last row are
    // not shown. A failed load or an empty board puts its message in row 0 only.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (!rows[i]) continue;
        if (!result.valid)
            rows[i]->text = i == 0 ? "The leaderboard could not be loaded." : "";
        else if (i < result.rows.size())
            rows[i]->text = rowText(result.rows[i]);
        else
            rows[i]->text = result.rows.empty() && i == 0 ? "No scores yet." : "";
    }
    if (own) own->text = result.own ? "You: " + rowText(*result.own) : "You: no score yet";
    if (panel) panel->setActive(true);
}

void LeaderboardScreen::close() {
    if (panel) panel->setActive(false);
}

LeaderboardScreen& ensureLeaderboardScreen(engine::Engine& e) {
    using ui::Placement;
    if (engine::GameObject* existing = e.findIncludingInactive("LeaderboardScreen"))
        if (auto* screen = existing->getComponent<LeaderboardScreen>()) return *screen;
    engine::GameObject& canvas = ui::makeCanvas(e, "LeaderboardScreen", 50);
    auto& screen = canvas.addComponent<LeaderboardScreen>();
    // Opaque: the board is read on its own, not through the finish screen or
    // the statistics grid it opens over.
    engine::GameObject& panel = ui::makePanel(e, "leaderboardPanel", canvas, Placement::fill(0.0f),
                                              ui::Color{0.05f, 0.07f, 0.11f, 1.0f});
    screen.panel = &panel;
    screen.title = ui::makeText(e, "title", panel,
                                Placement::at({0.5f, 0.0f}, {0.0f, 80.0f}, {1400.0f, 90.0f}), "", 56.0f)
                       .getComponent<ui::Text>();
    for (std::size_t i = 0; i < screen.rows.size(); ++i) {
        const float y = 180.0f + 60.0f * static_cast<float>(i);  // from the top, downwards
        screen.rows[i] = ui::makeText(e, "row" + std::to_string(i + 1), panel,
                                      Placement::at({0.5f, 0.0f}, {0.0f, y}, {1200.0f, 60.0f}), "", 40.0f)
                             .getComponent<ui::Text>();
        screen.rows[i]->align = ui::TextAlign::Left;
    }
    screen.own = ui::makeText(e, "ownRow", panel,
                              Placement::at({0.5f, 1.0f}, {0.0f, -180.0f}, {1200.0f, 60.0f}), "", 40.0f)
                     .getComponent<ui::Text>();
    screen.own->align = ui::TextAlign::Left;
    engine::GameObject& close = ui::makeButton(
        e, "closeButton", panel, Placement::at({0.5f, 1.0f}, {0.0f, -70.0f}, {360.0f, 100.0f}), "Close");
    engine::Ref<LeaderboardScreen> self(&screen);
    close.getComponent<ui::Button>()->onClick.addListener([self] {
        if (LeaderboardScreen* s = self.get()) s->close();
    });
    panel.setActive(false);
    e.dontDestroyOnLoad(canvas);
    return screen;
}
