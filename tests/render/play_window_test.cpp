// Mouse steering in a real map scene with a real window (llvmpipe under
// Xvfb): a click captures the mouse and starts the run, horizontal motion
// turns the player through the joystick scheme's axis, Escape frees the
// mouse and pauses, and every screen with buttons over the view (pause,
// death) frees it so its buttons can be clicked.
#include "WindowFixture.h"
#include "tests/run/SceneFixture.h"

#include "platform/render/DesktopClient.h"
#include "platform/ui/Rect.h"

#include <SDL.h>

using namespace scenetest;

namespace {
constexpr int kWidth = 640, kHeight = 360;

render::WindowConfig smallWindow() {
    render::WindowConfig c;
    c.width = kWidth;
    c.height = kHeight;
    c.vsync = false;
    return c;
}

void push(SDL_Event ev) { SDL_PushEvent(&ev); }

void click(int x, int y) {
    for (Uint32 type : {Uint32(SDL_MOUSEBUTTONDOWN), Uint32(SDL_MOUSEBUTTONUP)}) {
        SDL_Event ev{};
        ev.type = type;
        ev.button.button = SDL_BUTTON_LEFT;
        ev.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        ev.button.x = x;
        ev.button.y = y;
        push(ev);
    }
}

void moveMouse(int dx) {
    SDL_Event ev{};
    ev.type = SDL_MOUSEMOTION;
    ev.motion.x = kWidth / 2;
    ev.motion.y = kHeight / 2;
    ev.motion.xrel = dx;
    push(ev);
}

void pressEscape() {
    SDL_Event ev{};
    ev.type = SDL_KEYDOWN;
    ev.key.state = SDL_PRESSED;
    ev.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
    ev.key.keysym.sym = SDLK_ESCAPE;
    push(ev);
    ev.type = SDL_KEYUP;
    ev.key.state = SDL_RELEASED;
    push(ev);
}

float yaw(SceneWorld& w) { return engine::yawOf(w.bhop().transform().rotation()); }
}  // namespace

TEST(MouseSteeringWindow, ACapturedMouseTurnsThePlayerAndEscapeFreesItAndPauses) {
    SKIP_WITHOUT_DISPLAY();
    SceneWorld w;
    prefs::store().setInt("useButtons", 0);
    prefs::store().setInt("useJoystick", 1);
    ASSERT_TRUE(w.load());
    render::DesktopClient client(w.engine, smallWindow());
    client.setMouseSensitivity([] { return 1.0f; });
    ASSERT_FALSE(w.bhop().isStarted);

    click(kWidth / 2, kHeight / 2);  // the middle of the view: no widget there
    client.runFrame(kFrame);
    client.runFrame(kFrame);
    ASSERT_TRUE(client.mouseCaptured());
    EXPECT_TRUE(w.bhop().isStarted) << "the capturing click is the touch that starts the run";

    const float before = yaw(w);
    for (int i = 0; i < 6; ++i) {
        moveMouse(8);  // 480 px/s at 60 frames per second: 0.4 of full deflection
        client.runFrame(kFrame);
    }
    const float turned = yaw(w) - before;
    // The joystick's rule: 60 x sensitivity (3) degrees per second at full deflection.
    EXPECT_NEAR(turned, 6.0f * kFrame * 0.4f * 60.0f * 3.0f, 0.5f);
    for (int i = 0; i < 3; ++i) {
        moveMouse(-400);  // far past full deflection: the turn-rate cap holds
        client.runFrame(kFrame);
    }
    EXPECT_NEAR(yaw(w) - before - turned, -3.0f * kFrame * 60.0f * 3.0f, 0.5f);

    pressEscape();
    client.runFrame(kFrame);
    EXPECT_FALSE(client.mouseCaptured());
    EXPECT_FALSE(w.engine.quitRequested());
    EXPECT_TRUE(w.shown("gameCanvas/pauseScreen"));
    const float freed = yaw(w);
    moveMouse(40);
    client.runFrame(kFrame);
    EXPECT_EQ(yaw(w), freed) << "a free mouse does not steer";

    // "Resume" takes the click; the click does not capture the mouse again.
    const ui::Rect resume = ui::screenRectOf(w.object("gameCanvas/pauseScreen/resumeButton"));
    const float scale = static_cast<float>(kWidth) / ui::kReferenceSize.x;
    click(static_cast<int>(resume.center().x * scale), static_cast<int>(resume.center().y * scale));
    client.runFrame(kFrame);
    EXPECT_FALSE(w.shown("gameCanvas/pauseScreen"));
    EXPECT_FALSE(client.mouseCaptured());
}

TEST(MouseSteeringWindow, DeathFreesACapturedMouseAndRespawnTakesTheClick) {
    SKIP_WITHOUT_DISPLAY();
    SceneWorld w;
    prefs::store().setInt("useButtons", 0);
    prefs::store().setInt("useJoystick", 1);
    ASSERT_TRUE(w.load());
    render::DesktopClient client(w.engine, smallWindow());
    click(kWidth / 2, kHeight / 2);
    client.runFrame(kFrame);
    client.runFrame(kFrame);
    ASSERT_TRUE(client.mouseCaptured());

    w.bhop().transform().setPosition({0, -8, 30});  // onto the deadly floor
    for (int i = 0; i < 120 && !Globals::Dead; ++i) client.runFrame(kFrame);
    ASSERT_TRUE(Globals::Dead);
    client.runFrame(kFrame);
    EXPECT_FALSE(client.mouseCaptured()) << "the death screen's buttons need the mouse";

    const ui::Rect respawn = ui::screenRectOf(w.object("gameCanvas/deadScreen/respButton"));
    const float scale = static_cast<float>(kWidth) / ui::kReferenceSize.x;
    click(static_cast<int>(respawn.center().x * scale), static_cast<int>(respawn.center().y * scale));
    client.runFrame(kFrame);
    EXPECT_FALSE(Globals::Dead);
    EXPECT_FALSE(w.shown("gameCanvas/deadScreen"));
}

TEST(MouseSteeringWindow, WithTheButtonSchemeAClickDoesNotCaptureTheMouse) {
    SKIP_WITHOUT_DISPLAY();
    SceneWorld w;  // buttons
    ASSERT_TRUE(w.load());
    render::DesktopClient client(w.engine, smallWindow());
    click(kWidth / 2, kHeight / 2);
    client.runFrame(kFrame);
    EXPECT_FALSE(client.mouseCaptured());
    EXPECT_TRUE(w.bhop().isStarted);
}

namespace {
bool drawn(SceneWorld& w, const std::string& path) {
    const ui::Graphic* g = w.object(path).getComponent<ui::Graphic>();
    return g && g->enabled();
}

void pushKey(SDL_Scancode key) {
    SDL_Event ev{};
    ev.type = SDL_KEYDOWN;
    ev.key.state = SDL_PRESSED;
    ev.key.keysym.scancode = key;
    push(ev);
    ev.type = SDL_KEYUP;
    ev.key.state = SDL_RELEASED;
    push(ev);
}

void pushFinger(float x, float y) {
    for (Uint32 type : {Uint32(SDL_FINGERDOWN), Uint32(SDL_FINGERUP)}) {
        SDL_Event ev{};
        ev.type = type;
        ev.tfinger.fingerId = 1;
        ev.tfinger.x = x;
        ev.tfinger.y = y;
        push(ev);
    }
}
}  // namespace

// The window says which device is in use: with no touch screen the touch
// buttons are hidden from the first frame, a finger brings them back, a key
// hides them again, and a key still presses its hidden control.
TEST(DesktopDevices, TouchButtonsFollowTheDeviceInUse) {
    SKIP_WITHOUT_DISPLAY();
    SceneWorld w;
    ASSERT_TRUE(w.load());
    render::DesktopClient client(w.engine, smallWindow());
    client.runFrame(kFrame);
    client.runFrame(kFrame);
    if (SDL_GetNumTouchDevices() == 0) {
        EXPECT_FALSE(drawn(w, "gameCanvas/buttonsPanel/leftStrafe"));
        EXPECT_NE(w.text("gameCanvas/startText").find("Click to start"), std::string::npos);
    }
    pushFinger(0.5f, 0.5f);
    client.runFrame(kFrame);
    client.runFrame(kFrame);
    EXPECT_TRUE(drawn(w, "gameCanvas/buttonsPanel/leftStrafe"));
    EXPECT_EQ(w.text("gameCanvas/startText"), "Touch to start");
    pushKey(SDL_SCANCODE_B);
    client.runFrame(kFrame);
    client.runFrame(kFrame);
    EXPECT_FALSE(drawn(w, "gameCanvas/buttonsPanel/leftStrafe"));

    SDL_Event down{};
    down.type = SDL_KEYDOWN;
    down.key.state = SDL_PRESSED;
    down.key.keysym.scancode = SDL_SCANCODE_A;
    push(down);
    client.runFrame(kFrame);
    EXPECT_TRUE(w.bhop().leftBtn) << "a hidden control still takes its key";
    down.type = SDL_KEYUP;
    down.key.state = SDL_RELEASED;
    push(down);
    client.runFrame(kFrame);
    EXPECT_FALSE(w.bhop().leftBtn);
}
