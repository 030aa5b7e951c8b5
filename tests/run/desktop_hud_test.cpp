// The run's screens for a desktop player, pressed as a player does (window
// pixels through the hit test, keys through the controls they press):
// Escape pauses and resumes, every button of the death, pause and finish
// screens has a key and names it, the touch controls hide from a keyboard
// player and during replays and come back at the first touch, the prompt
// says how to play, the pause shows only what a player tunes, and no
// control of these screens covers another.
#include "SceneFixture.h"

#include "frontend/LeaderboardScreen.h"
#include "run/controls/KeyActions.h"
#include "run/hud/DesktopHud.h"
#include "tests/common/PlayerPress.h"

#include <set>

using namespace scenetest;

namespace {

bool drawn(engine::GameObject& o) {
    const ui::Graphic* g = o.getComponent<ui::Graphic>();
    return o.activeInHierarchy() && g && g->enabled();
}

// The controls a key action presses, by object name.
std::set<std::string> boundControls() {
    std::set<std::string> out;
    for (const run::controls::KeyAction& a : run::controls::keyActions())
        for (const std::string& c : a.controls) out.insert(c);
    return out;
}

std::string labelOf(SceneWorld& w, const std::string& button) {
    return w.text(button + "/Text");
}

void fallToDeath(SceneWorld& w) {
    w.bhop().transform().setPosition({0, -8, 30});
    ASSERT_TRUE(w.runUntil([] { return Globals::Dead; }, 120));
}

TEST(DesktopHud, EscapePausesTheRunAndClosesThePauseAgain) {
    SceneWorld w;
    ASSERT_TRUE(w.load());
    w.firstTouch();
    w.input.pressBack();
    w.frames(1);
    EXPECT_TRUE(w.shown("gameCanvas/pauseScreen"));
    EXPECT_DOUBLE_EQ(w.timeScale(), engine::kPausedTimeScale);
    w.input.pressBack();
    w.frames(1);
    EXPECT_FALSE(w.shown("gameCanvas/pauseScreen"));
    EXPECT_DOUBLE_EQ(w.timeScale(), 1.0);
}

// Over the finish screen, a leaderboard ("Records") closes first.
TEST(DesktopHud, EscapeClosesALeaderboardOverTheFinishScreenFirst) {
    SceneWorld w;
    ASSERT_TRUE(w.load());
    w.firstTouch();
    w.bhop().Finish();
    engine::GameObject& board = *ensureLeaderboardScreen(w.engine).panel;
    board.setActive(true);  // as the provider's board arriving does
    w.input.pressBack();
    w.frames(1);
    EXPECT_FALSE(board.activeSelf());
    EXPECT_TRUE(w.shown("gameCanvas/finishScreen"));
}

TEST(DesktopHud, EveryButtonOfTheDeathPauseAndFinishScreensHasAKeyThatPressesIt) {
    const std::set<std::string> bound = boundControls();
    struct Screen {
        const char* name;
        std::function<void(SceneWorld&)> open;
    } screens[] = {
        {"deadScreen", [](SceneWorld& w) { fallToDeath(w); }},
        {"pauseScreen", [](SceneWorld& w) { w.click("gameCanvas/pauseButton"); }},
        {"finishScreen", [](SceneWorld& w) { w.bhop().Finish(); }},
    };
    for (const Screen& s : screens) {
        SCOPED_TRACE(s.name);
        SceneWorld w;
        ASSERT_TRUE(w.load());
        w.firstTouch();
        w.input.useDevice(input::Device::KeyboardMouse);
        w.frames(1);
        s.open(w);
        w.frames(1);
        ASSERT_TRUE(w.shown(std::string("gameCanvas/") + s.name));
        // The finish screen says the time itself: the run's clock gives way.
        EXPECT_EQ(drawn(w.object("hudTexts/SecondsText")), std::string(s.name) != "finishScreen");
        for (const auto& [width, height] :
             {std::pair{1280, 720}, std::pair{1920, 1080}, std::pair{2400, 1080}}) {
            playertest::PlayerPress at(w.engine, width, height);
            const std::vector<std::string> faults = at.layoutFaults();
            EXPECT_TRUE(faults.empty()) << width << "x" << height << ::testing::PrintToString(faults);
        }
        playertest::PlayerPress player(w.engine, 1280, 720);
        int buttons = 0;
        for (const auto& c : player.reachableControls()) {
            const std::string name = c.widget->gameObject().name();
            if (!c.widget->gameObject().getComponent<ui::Button>()) continue;  // the pause's slider
            ++buttons;
            if (name == "resumeButton") {  // Escape
                EXPECT_NE(labelOf(w, c.path).find("(Esc)"), std::string::npos);
                continue;
            }
            EXPECT_TRUE(bound.count(name)) << name << " has no key";
            EXPECT_NE(labelOf(w, c.path).find(" ("), std::string::npos) << name << " does not name its key";
        }
        EXPECT_GE(buttons, 1);
    }
    // The death screen's key respawns: Return presses "Respawn" through the hit test.
    SceneWorld w;
    ASSERT_TRUE(w.load());
    w.firstTouch();
    fallToDeath(w);
    playertest::PlayerPress player(w.engine, 1280, 720);
    EXPECT_TRUE(player.key("respButton"));
    w.frames(2);
    EXPECT_FALSE(Globals::Dead);
    EXPECT_FALSE(w.shown("gameCanvas/deadScreen"));
}

TEST(DesktopHud, TouchControlsHideFromKeyboardPlayersAndReplaysAndReturnAtTheFirstTouch) {
    SceneWorld w;
    ASSERT_TRUE(w.load());
    engine::GameObject& left = w.object("gameCanvas/buttonsPanel/leftStrafe");
    w.frames(1);
    EXPECT_TRUE(drawn(left));
    EXPECT_EQ(w.text("gameCanvas/startText"), "Touch to start");

    w.input.useDevice(input::Device::KeyboardMouse);
    w.frames(1);
    EXPECT_FALSE(drawn(left));
    const std::string prompt = w.text("gameCanvas/startText");
    EXPECT_NE(prompt.find("Click to start"), std::string::npos) << prompt;
    EXPECT_NE(prompt.find("Esc"), std::string::npos) << prompt;
    // Hidden, the control still takes its key.
    playertest::PlayerPress player(w.engine, 1920, 1080);
    w.firstTouch();  // a touch: the touch controls are back
    EXPECT_TRUE(drawn(left));
    w.input.useDevice(input::Device::Controller);
    w.frames(1);
    EXPECT_FALSE(drawn(left));
    EXPECT_TRUE(player.pointer().pressControl(7, "leftStrafe"));
    w.frames(1);
    EXPECT_TRUE(w.bhop().leftBtn);
    player.pointer().releaseControl(7);

    w.input.useDevice(input::Device::Touch);
    w.frames(1);
    EXPECT_TRUE(drawn(left));
    w.input.setReplay(true);
    w.frames(1);
    EXPECT_FALSE(drawn(left));
    w.input.setReplay(false);
    w.frames(1);
    EXPECT_TRUE(drawn(left));
}

TEST(DesktopHud, ThePauseOffersOnlyWhatAPlayerTunes) {
    SceneWorld w;
    ASSERT_TRUE(w.load());
    w.firstTouch();
    playertest::PlayerPress player(w.engine, 1280, 720);
    player.clickOn("gameCanvas/pauseButton");
    w.frames(1);
    ASSERT_TRUE(w.shown("gameCanvas/pauseScreen"));
    std::set<std::string> names;
    for (const auto& c : player.reachableControls()) names.insert(c.widget->gameObject().name());
    EXPECT_EQ(names, (std::set<std::string>{"resumeButton", "exitButton", "sensitivitySlider"}));
    player.clickText("Resume");
    w.frames(1);
    EXPECT_FALSE(w.shown("gameCanvas/pauseScreen"));
}

}  // namespace
