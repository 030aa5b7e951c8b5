// The leaderboard screen the client draws for the provider: a title, the
// top ten rows and the player's own row, and a close button, on a canvas
// above the scene. It is the provider's presenter while it exists; the
// provider hands it each board it is asked to show.
#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/services/GameServices.h"
#include "platform/ui/Graphic.h"

#include <array>
#include <string>

namespace engine {
class Engine;
class GameObject;
}  // namespace engine

class LeaderboardScreen : public engine::Component {
public:
    engine::ObjectRef panel;  // shown while a board is on screen
    engine::Ref<ui::Text> title;
    std::array<engine::Ref<ui::Text>, services::kLeaderboardScreenRows> rows;
    engine::Ref<ui::Text> own;

    void awake() override;
    void onDestroy() override;

    void show(const services::ScoresResult& result);
    void close();

    // "3. name  12.345 s"
    static std::string rowText(const services::ScoreRow& row);
};

// The one screen of the process: built (hidden) on its own canvas
// "LeaderboardScreen" on first use and carried over across scene loads, so
// the menu and every map scene show boards on it.
LeaderboardScreen& ensureLeaderboardScreen(engine::Engine& e);
