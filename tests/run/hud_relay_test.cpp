// The HUD relay: touches in the UI model reach the controller and the scene
// manager, the change-mode control per room kind, the role switch, and the
// way back to the menu when the connection is lost.
#include "SceneFixture.h"

#include "platform/ui/PointerDispatcher.h"
#include "platform/ui/Rect.h"
#include "platform/ui/Slider.h"
#include "run/hud/fpsView.h"

using namespace scenetest;

namespace {
// A point in screen coordinates that a pointer can press, taken from the laid-out rectangle of the
// object.
engine::vec2 centreOf(SceneWorld& w, const std::string& path) {
    return ui::screenRectOf(w.object(path)).center();
}
}  // namespace

// Two pointer ids act as two fingers. Each Down must reach the controller as both a count and a
// direction, and each Up must undo both, or the player would keep turning.
TEST(HudRelay, StrafeButtonsPressedInTheUiModelSteerThePlayer) {
    SceneWorld w;
    ASSERT_TRUE(w.load());
    ui::PointerDispatcher pointer(w.engine);
    BHopController& c = w.bhop();
    const engine::vec2 left = centreOf(w, "gameCanvas/buttonsPanel/leftStrafe");
    const engine::vec2 right = centreOf(w, "gameCanvas/buttonsPanel/rightStrafe");

    pointer.dispatch(1, left, ui::PointerPhase::Down);
    EXPECT_EQ(c.touches, 1);
    EXPECT_EQ(c.lastTouchId, 1);
    EXPECT_TRUE(c.leftBtn);
    pointer.dispatch(2, right, ui::PointerPhase::Down);
    EXPECT_EQ(c.touches, 2);
    EXPECT_EQ(c.lastTouchId, 2);
    pointer.dispatch(2, right, ui::PointerPhase::Up);
    pointer.dispatch(1, left, ui::PointerPhase::Up);
    EXPECT_EQ(c.touches, 0);
    EXPECT_FALSE(c.leftBtn);
    EXPECT_FALSE(c.rightBtn);
}

TEST(HudRelay, PauseTuningAndRecordsGoThroughTheRelay) {
    SceneWorld w;
    ASSERT_TRUE(w.load());
    w.firstTouch();
    ui::PointerDispatcher pointer(w.engine);
    const engine::vec2 pause = centreOf(w, "gameCanvas/pauseButton");
    pointer.dispatch(1, pause, ui::PointerPhase::Down);
    pointer.dispatch(1, pause, ui::PointerPhase::Up);
    EXPECT_TRUE(w.shown("gameCanvas/pauseScreen"));
    EXPECT_DOUBLE_EQ(w.timeScale(), engine::kPausedTimeScale);

    auto* sensitivity = w.object("gameCanvas/pauseScreen/sensitivitySlider").getComponent<ui::Slider>();
    sensitivity->setValue(4.0f);
    EXPECT_EQ(w.bhop().sensitivity, 4.0f);
    EXPECT_EQ(sensitivity->label()->text, "Sensivity: 4");

    w.click("gameCanvas/finishScreen/recordsButton");  // on an inactive screen: nothing
    w.relay().openRecords();
    EXPECT_EQ(w.isolation.services->shown, std::vector<std::string>{core::set_MapID(kMapScene)});
}

// The flags go by position: the fourth makes a host, the fifth a viewer and the sixth a race. A
// racer carries the host flag too, so that flag alone must not show the control.
TEST(HudRelay, TheChangeModeControlShowsOnlyInSpectatorRooms) {
    struct Case {
        const char* who;
        ModeFlags flags;
        bool shown;
    } cases[] = {
        {"solo", {true, false, false, false, false, false}, false},
        {"host", {false, false, false, true, false, false}, true},
        {"viewer", {false, false, false, false, true, false}, true},
        {"racer", {false, false, false, true, false, true}, false},
    };
    for (const Case& c : cases) {
        SceneWorld w(c.flags);
        w.isolation.services->signedIn = true;  // online roles wait for their room
        ASSERT_TRUE(w.engine.scenes().loadNow(kMapScene));
        w.frames(1);
        EXPECT_EQ(w.object("gameCanvas/changeModeButton").activeSelf(), c.shown) << c.who;
        EXPECT_FALSE(w.object("gameCanvas/slashButton").activeSelf());
    }
}

// Unlike the cases above, signedIn is not set here, so the viewer has no room to wait for and the
// menu is active within two frames.
TEST(HudRelay, AViewerThatCannotGoOnlineIsSentBackToTheMenu) {
    ModeFlags viewer{false, false, false, false, true, false};
    SceneWorld w(viewer);
    ASSERT_TRUE(w.engine.scenes().loadNow(kMapScene));
    w.frames(2);
    EXPECT_EQ(w.engine.scenes().active().name, core::kMenuScene);
}

// A host in the same position is not sent away. Even after thirty frames there is no local player
// and isSet is still false, with the loading panel covering the scene.
TEST(HudRelay, AHostNotSignedInWaitsBehindTheLoadingPanel) {
    ModeFlags host{false, false, false, true, false, false};
    SceneWorld w(host);
    ASSERT_TRUE(w.engine.scenes().loadNow(kMapScene));
    w.frames(30);
    EXPECT_EQ(w.engine.find("playa_local"), nullptr);
    EXPECT_TRUE(w.shown("gameCanvas/loading_panel"));
    EXPECT_FALSE(w.relay().isSet);
}

// Even a local game leaves for the menu once the room client is disconnected.
TEST(HudRelay, LosingTheConnectionReturnsToTheMenu) {
    SceneWorld w;
    ASSERT_TRUE(w.load());
    rooms::client().disconnect();
    w.frames(2);
    EXPECT_EQ(w.engine.scenes().active().name, core::kMenuScene);
}

// The two role flags must change together; with both set, the player would be host and viewer at
// once.
TEST(HudRelay, TheChangeModeSwitchesTheHostToAViewer) {
    ModeFlags host{false, false, false, true, false, false};
    SceneWorld w(host);
    ASSERT_TRUE(w.engine.scenes().loadNow(kMapScene));
    w.frames(1);
    w.relay().changeMode();
    EXPECT_FALSE(Globals::isMP_SpectatorHost);
    EXPECT_TRUE(Globals::isMP_SpectatorView);
}

TEST(FrameCounter, ShowsOncePerSecondOfPlayAndFreezesWhilePaused) {
    SceneWorld w;
    // Stored before the load, so that the scene finds the setting when it starts.
    prefs::store().setInt("showFPS", 1);
    ASSERT_TRUE(w.load());
    w.firstTouch();
    EXPECT_TRUE(w.shown("gameCanvas/fpsCounter"));
    EXPECT_EQ(w.text("gameCanvas/fpsCounter/fpsText"), "0");  // nothing measured yet
    // Just over one second at 60 frames per second, enough for one measurement. Truncating 1 / dt
    // can give 59, hence the tolerance of 1.
    w.frames(65);
    const std::string shown = w.text("gameCanvas/fpsCounter/fpsText");
    EXPECT_NEAR(std::stoi(shown), 60, 1);  // 1 / dt, truncated
    w.engine.time().setTimeScale(engine::kPausedTimeScale);
    // Nearly seven real seconds at 30 frames per second. A counter running on real time would now
    // show about 30, so the unchanged text proves that it follows game time.
    w.frames(200, 1.0 / 30.0);
    EXPECT_EQ(w.text("gameCanvas/fpsCounter/fpsText"), shown);
}
