#include "frontend/LeaderboardScreen.h"
#include "platform/ui/Button.h"
#include "platform/ui/WidgetFactory.h"
#include "tests/common/PlayerPress.h"
#include "tests/frontend/FrontendFixture.h"

namespace {

using Screen = fronttest::FrontendTest;

// Ranks count from 1 and times are in milliseconds: i = 9 gives rank 10 and 20009, shown as "10.
// p9  20.009 s".
services::ScoresResult sample(int rows, bool withOwn) {
    services::ScoresResult r;
    r.board = core::settings().leaderboards.at("bhop_first").classic;
    r.valid = true;
    for (int i = 0; i < rows; ++i)
        r.rows.push_back({i + 1, "id" + std::to_string(i), "p" + std::to_string(i), 20000 + i});
    if (withOwn) r.own = services::ScoreRow{42, "me", "Hopper", 31250};
    return r;
}

TEST_F(Screen, ShowsTheBoardsTopTenAndTheOwnRowUntilClosed) {
    LeaderboardScreen& screen = ensureLeaderboardScreen(e);
    EXPECT_EQ(&ensureLeaderboardScreen(e), &screen) << "one screen per process";
    frames(1);
    EXPECT_FALSE(screen.panel->activeSelf());
    ASSERT_TRUE(services::leaderboardPresenter());

    services::leaderboardPresenter()(sample(12, true));  // more rows than the screen holds
    EXPECT_TRUE(screen.panel->activeSelf());
    EXPECT_EQ(screen.title->text, "bhop_first - classic");
    EXPECT_EQ(screen.rows[0]->text, "1. p0  20.000 s");
    EXPECT_EQ(screen.rows[9]->text, "10. p9  20.009 s");
    EXPECT_EQ(screen.own->text, "You: 42. Hopper  31.250 s");

    services::leaderboardPresenter()(sample(2, false));  // a short board clears the rest
    EXPECT_EQ(screen.rows[2]->text, "");
    EXPECT_EQ(screen.own->text, "You: no score yet");
    services::ScoresResult failed;
    services::leaderboardPresenter()(failed);
    EXPECT_EQ(screen.rows[0]->text, "The leaderboard could not be loaded.");

    // Over a screen with texts and buttons (the finish screen), nothing shows through.
    engine::GameObject& under = ui::makeCanvas(e, "gameCanvas");
    ui::makeText(e, "yourTime", under, ui::Placement::at({0.5f, 0.3f}, {}, {1000, 90}), "Your time: 12.35 s");
    ui::makeButton(e, "nextButton", under, ui::Placement::at({0.5f, 0.6f}, {}, {420, 110}), "Next map");
    playertest::PlayerPress player(e, 1280, 720);
    EXPECT_TRUE(player.layoutFaults().empty()) << ::testing::PrintToString(player.layoutFaults());
    player.clickText("Close");
    EXPECT_FALSE(screen.panel->activeSelf());

    e.scenes().load(core::kMenuScene);
    frames(1);
    EXPECT_EQ(loaded.back(), "menu");
    EXPECT_TRUE(e.find("LeaderboardScreen")) << "carried over into the next scene";

    e.destroy(screen.gameObject());
    frames(1);
    EXPECT_FALSE(services::leaderboardPresenter()) << "a destroyed screen is no presenter";
}

}  // namespace
