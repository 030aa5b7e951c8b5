#include "WindowFixture.h"

#include "platform/engine/Engine.h"
#include "platform/input/Input.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/render/DemoScene.h"
#include "platform/render/DesktopClient.h"
#include "platform/render/QualityLevels.h"
#include "platform/render/RunWindow.h"
#include "platform/render/WorldTheme.h"
#include "platform/services/Graphics.h"
#include "platform/ui/Button.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/InputField.h"
#include "platform/ui/ReferenceScaler.h"
#include "platform/ui/Slider.h"
#include "platform/ui/WidgetFactory.h"

#include <SDL.h>

#include <cstdio>
#include <set>

using namespace engine;


namespace {
using rendertest::Png;

constexpr int kWidth = 640, kHeight = 360;
constexpr double kFrame = 1.0 / 60.0;

render::WindowConfig smallWindow() {
    render::WindowConfig c;
    c.width = kWidth;
    c.height = kHeight;
    c.vsync = false;
    return c;
}

struct DemoWorld {
    Engine engine;
    physics::PhysicsWorld physics{engine};
    DemoWorld() { render::buildDemoScene(engine); }
};

// Rows of the image whose pixels differ between two shots.
std::set<int> changedRows(const Png& a, const Png& b) {
    std::set<int> rows;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            if (a.at(x, y) != b.at(x, y)) {
                rows.insert(y);
                break;
            }
    return rows;
}
}  // namespace

// Two shots a second apart of a still camera: the seconds and speed texts
// change, so pixels change, and only in the rows the texts occupy; the 3D
// view below is lit geometry, not one flat colour.
TEST(Window, DrawsTheSceneAndTheChangingHudTexts) {
    SKIP_WITHOUT_DISPLAY();
    const auto dir = rendertest::scratchDir("shots");
    DemoWorld world;
    render::DesktopClient client(world.engine, smallWindow());
    client.runFrame(kFrame);
    client.requestScreenshot(dir / "first.png");
    client.runFrame(kFrame);
    for (int i = 0; i < 60; ++i) client.runFrame(kFrame);
    client.requestScreenshot(dir / "second.png");
    client.runFrame(kFrame);
    ASSERT_EQ(client.screenshotsTaken(), 2);

    const Png first = rendertest::loadPng(dir / "first.png");
    const Png second = rendertest::loadPng(dir / "second.png");
    ASSERT_EQ(first.width, kWidth);
    ASSERT_EQ(first.height, kHeight);
    ASSERT_EQ(second.width, kWidth);

    // The HUD texts fill the top 200 reference units (SecondsText, SpeedText).
    const float scale = float(kHeight) / 1080.0f;
    const std::set<int> rows = changedRows(first, second);
    ASSERT_FALSE(rows.empty()) << "the texts did not change the picture";
    EXPECT_LT(*rows.rbegin(), int(200 * scale)) << "pixels changed outside the HUD texts";
    EXPECT_GT(rows.size(), 10u);

    std::set<std::uint32_t> colours;
    for (int y = kHeight / 3; y < kHeight; y += 3)
        for (int x = 0; x < kWidth; x += 3) colours.insert(first.at(x, y));
    EXPECT_GT(colours.size(), 8u) << "the 3D view is (nearly) one flat colour";
    // The sky is above the horizon and the lit floor below: not the same colour.
    EXPECT_NE(first.at(kWidth / 2, 5), first.at(kWidth / 2, kHeight - 5));
}

namespace {
SDL_Event mouseButton(Uint32 type, int x, int y) {
    SDL_Event ev{};
    ev.type = type;
    ev.button.button = SDL_BUTTON_LEFT;
    ev.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    ev.button.x = x;
    ev.button.y = y;
    return ev;
}
SDL_Event mouseMotion(int x, int y, int dx, int dy) {
    SDL_Event ev{};
    ev.type = SDL_MOUSEMOTION;
    ev.motion.state = SDL_BUTTON_LMASK;
    ev.motion.x = x;
    ev.motion.y = y;
    ev.motion.xrel = dx;
    ev.motion.yrel = dy;
    return ev;
}
SDL_Event key(Uint32 type, SDL_Scancode code) {
    SDL_Event ev{};
    ev.type = type;
    ev.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    ev.key.keysym.scancode = code;
    ev.key.keysym.sym = SDL_GetKeyFromScancode(code);
    return ev;
}

struct ButtonProbe {
    int down = 0, up = 0, clicks = 0;
    void attach(GameObject& o) {
        auto* b = o.getComponent<ui::Button>();
        b->onPointerDown.addListener([this] { ++down; });
        b->onPointerUp.addListener([this] { ++up; });
        b->onClick.addListener([this] { ++clicks; });
    }
};
}  // namespace

// The mouse is one touch for the game (pixels, y up, phases frame by frame)
// and a pointer for the UI; keys press the strafe controls' handlers; Escape
// is the back key.
TEST(Window, MouseAndKeysBecomeTouchesHandlerCallsAndTheBackKey) {
    SKIP_WITHOUT_DISPLAY();
    DemoWorld world;
    input::get().reset();
    render::DesktopClient client(world.engine, smallWindow());
    client.runFrame(kFrame);
    ButtonProbe left, right;
    left.attach(*world.engine.find("leftStrafe"));
    right.attach(*world.engine.find("rightStrafe"));

    // Press in the middle of the window, drag up-right, release.
    SDL_Event down = mouseButton(SDL_MOUSEBUTTONDOWN, 320, 180);
    SDL_PushEvent(&down);
    client.runFrame(kFrame);
    const input::Input& in = input::get();
    ASSERT_EQ(in.touchCount(), 1);
    EXPECT_EQ(in.getTouch(0).phase, input::TouchPhase::Began);
    EXPECT_EQ(in.getTouch(0).position, vec2(320, kHeight - 180));
    EXPECT_TRUE(in.getMouseButtonDown(0));
    EXPECT_EQ(in.screenWidth(), kWidth);

    SDL_Event move = mouseMotion(330, 150, 10, -30);
    SDL_PushEvent(&move);
    client.runFrame(kFrame);
    ASSERT_EQ(in.touchCount(), 1);
    EXPECT_EQ(in.getTouch(0).phase, input::TouchPhase::Moved);
    EXPECT_EQ(in.getTouch(0).deltaPosition, vec2(10, 30));  // upward on screen is +y
    EXPECT_FALSE(in.getMouseButtonDown(0));

    client.runFrame(kFrame);
    EXPECT_EQ(in.getTouch(0).phase, input::TouchPhase::Stationary);

    SDL_Event up = mouseButton(SDL_MOUSEBUTTONUP, 330, 150);
    SDL_PushEvent(&up);
    client.runFrame(kFrame);
    ASSERT_EQ(in.touchCount(), 1);
    EXPECT_EQ(in.getTouch(0).phase, input::TouchPhase::Ended);
    client.runFrame(kFrame);
    EXPECT_EQ(in.touchCount(), 0);
    EXPECT_EQ(left.down + right.down, 0) << "a press in the middle hit a strafe button";

    // A click on the left strafe button reaches it as a finger would.
    const ui::ReferenceScaler scaler(kWidth, kHeight);
    const vec2 leftCentre = scaler.toWindow(ui::screenRectOf(*world.engine.find("leftStrafe")).center());
    SDL_Event press = mouseButton(SDL_MOUSEBUTTONDOWN, int(leftCentre.x), int(leftCentre.y));
    SDL_Event release = mouseButton(SDL_MOUSEBUTTONUP, int(leftCentre.x), int(leftCentre.y));
    SDL_PushEvent(&press);
    client.runFrame(kFrame);
    EXPECT_EQ(left.down, 1);
    SDL_PushEvent(&release);
    client.runFrame(kFrame);
    EXPECT_EQ(left.up, 1);
    EXPECT_EQ(left.clicks, 1);

    // D holds the right button down until it is released; it is no touch.
    SDL_Event dDown = key(SDL_KEYDOWN, SDL_SCANCODE_D), dUp = key(SDL_KEYUP, SDL_SCANCODE_D);
    SDL_PushEvent(&dDown);
    client.runFrame(kFrame);
    EXPECT_EQ(right.down, 1);
    EXPECT_EQ(right.up, 0);
    client.runFrame(kFrame);
    EXPECT_EQ(right.down, 1) << "a held key presses once";
    SDL_PushEvent(&dUp);
    client.runFrame(kFrame);
    EXPECT_EQ(right.up, 1);
    EXPECT_EQ(left.down, 1);

    // A key for a hidden control presses nothing.
    world.engine.find("leftStrafe")->setActive(false);
    SDL_Event aDown = key(SDL_KEYDOWN, SDL_SCANCODE_A);
    SDL_PushEvent(&aDown);
    client.runFrame(kFrame);
    EXPECT_EQ(left.down, 1);

    SDL_Event escape = key(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE);
    SDL_PushEvent(&escape);
    client.runFrame(kFrame);
    EXPECT_TRUE(in.backKeyDown());
    client.runFrame(kFrame);
    EXPECT_FALSE(in.backKeyDown()) << "the back key goes down once";
    input::get().reset();
}

TEST(Window, ScreenshotOptionSavesThatFrameAndQuitsWithAnExitCode) {
    SKIP_WITHOUT_DISPLAY();
    const auto dir = rendertest::scratchDir("option");
    DemoWorld world;
    render::WindowOptions options;
    options.window = smallWindow();
    options.screenshotPath = dir / "shot.png";
    options.afterFrames = 3;
    options.fixedFrameSeconds = 0.5;
    EXPECT_EQ(render::runWindow(world.engine, options), render::kExitOk);
    EXPECT_EQ(world.engine.time().frameCount(), 3);
    EXPECT_EQ(rendertest::loadPng(options.screenshotPath).width, kWidth);
    auto* seconds = world.engine.find("SecondsText")->getComponent<ui::Text>();
    EXPECT_EQ(seconds->text, "1.50 s");

    std::filesystem::create_directories(dir / "taken.png");  // a folder where the file should go
    options.screenshotPath = dir / "taken.png";
    EXPECT_EQ(render::runWindow(world.engine, options), render::kExitScreenshotFailed);
}

namespace {
SDL_Event textInput(const char* text) {
    SDL_Event ev{};
    ev.type = SDL_TEXTINPUT;
    std::snprintf(ev.text.text, sizeof ev.text.text, "%s", text);
    return ev;
}

void clickAt(render::DesktopClient& client, vec2 windowPoint) {
    SDL_Event press = mouseButton(SDL_MOUSEBUTTONDOWN, int(windowPoint.x), int(windowPoint.y));
    SDL_Event release = mouseButton(SDL_MOUSEBUTTONUP, int(windowPoint.x), int(windowPoint.y));
    SDL_PushEvent(&press);
    SDL_PushEvent(&release);
    client.runFrame(kFrame);
}
}  // namespace

// The settings kind of screen: a drop-down picks from its open list, a
// slider follows the click, an input field takes typing and ends its edit
// on Return. Each is the widget's own call, as a test would make it.
TEST(Window, ClicksAndTypingReachDropdownsSlidersAndInputFields) {
    SKIP_WITHOUT_DISPLAY();
    Engine e;
    GameObject& canvas = ui::makeCanvas(e, "menu");
    auto& quality = ui::makeRect(e, "quality", canvas, ui::Placement::at({0.5f, 0.0f}, {0, 100}, {600, 80}))
                        .addComponent<ui::Dropdown>();
    quality.setOptions({"Low", "Medium", "High"});
    auto* volume = ui::makeSlider(e, "volume", canvas, ui::Placement::at({0.5f, 0.5f}, {0, 0}, {800, 60}), 0,
                                  1, 0, "Volume")
                       .getComponent<ui::Slider>();
    auto& name = ui::makeRect(e, "name", canvas, ui::Placement::at({0.5f, 1.0f}, {0, -100}, {600, 80}))
                     .addComponent<ui::InputField>();
    std::vector<std::string> ended;
    name.onEndEdit.addListener([&](const std::string& t) { ended.push_back(t); });

    render::DesktopClient client(e, smallWindow());
    client.runFrame(kFrame);
    const ui::ReferenceScaler scaler(kWidth, kHeight);
    auto centreOf = [&](const char* object) {
        return scaler.toWindow(ui::screenRectOf(*e.find(object)).center());
    };

    clickAt(client, centreOf("quality"));
    ASSERT_TRUE(quality.expanded());
    // Rows open below the drop-down, one per option: the third is "High".
    const ui::Rect box = ui::screenRectOf(*e.find("quality"));
    clickAt(client, scaler.toWindow(vec2(box.center().x, box.y + box.height * 3.5f)));
    EXPECT_EQ(quality.value(), 2);
    EXPECT_FALSE(quality.expanded());

    const ui::Rect track = ui::screenRectOf(*e.find("volume"));
    clickAt(client, scaler.toWindow(vec2(track.x + track.width * 0.75f, track.center().y)));
    EXPECT_NEAR(volume->value(), 0.75f, 0.01f);

    clickAt(client, centreOf("name"));
    ASSERT_TRUE(name.focused());
    SDL_Event typed = textInput("Zoë"), backspace = key(SDL_KEYDOWN, SDL_SCANCODE_BACKSPACE),
              ret = key(SDL_KEYDOWN, SDL_SCANCODE_RETURN);
    SDL_PushEvent(&typed);
    client.runFrame(kFrame);
    EXPECT_EQ(name.text(), "Zoë");
    SDL_PushEvent(&backspace);  // removes the whole two-byte ë
    client.runFrame(kFrame);
    EXPECT_EQ(name.text(), "Zo");
    SDL_PushEvent(&ret);
    client.runFrame(kFrame);
    EXPECT_FALSE(name.focused());
    EXPECT_EQ(ended, std::vector<std::string>{"Zo"});
}

// Choosing a quality level, anti-aliasing or the shadow switch changes what
// the very next frame is drawn with, and the picture shows it.
TEST(Window, GraphicsOptionsApplyOnTheNextFrame) {
    SKIP_WITHOUT_DISPLAY();
    struct Restore {
        ~Restore() {
            services::graphics().setQualityLevel(2, true);
            services::graphics().setAntiAliasing(0);
            services::graphics().setShadows(true);
        }
    } restore;
    const auto dir = rendertest::scratchDir("quality");
    DemoWorld world;
    render::DesktopClient client(world.engine, smallWindow());
    services::Graphics& g = services::graphics();
    g.setShadows(true);
    for (int level = 0; level < static_cast<int>(g.qualityNames().size()); ++level) {
        SCOPED_TRACE(g.qualityNames()[static_cast<std::size_t>(level)]);
        g.setQualityLevel(level, true);
        client.runFrame(kFrame);
        const render::RenderOptions& want = render::renderOptionsFor(level);
        EXPECT_EQ(client.lastFrameStats().shadowMapSize, want.shadowMapSize);
        EXPECT_EQ(client.lastFrameStats().drawDistance, want.drawDistance);
        EXPECT_GT(client.lastFrameStats().drawn, 0);
    }
    g.setQualityLevel(2, true);
    client.requestScreenshot(dir / "shadows.png");
    client.runFrame(kFrame);
    g.setShadows(false);
    client.requestScreenshot(dir / "no_shadows.png");
    client.runFrame(kFrame);
    EXPECT_EQ(client.lastFrameStats().shadowMapSize, 0);
    const Png lit = rendertest::loadPng(dir / "shadows.png"), flat = rendertest::loadPng(dir / "no_shadows.png");
    ASSERT_EQ(lit.width, kWidth);
    ASSERT_EQ(flat.width, kWidth);
    EXPECT_FALSE(changedRows(lit, flat).empty()) << "switching shadows off changed no pixel";

    g.setAntiAliasing(4);
    client.runFrame(kFrame);
    EXPECT_GE(client.lastFrameStats().samples, 2);
    EXPECT_LE(client.lastFrameStats().samples, 4);
    g.setAntiAliasing(0);
    client.runFrame(kFrame);
    EXPECT_EQ(client.lastFrameStats().samples, 0);
}

// Every theme's programs compile and draw at each shadow filter (1, 4 and 9
// taps), and the themes give the demo course's ground their own colours.
TEST(Window, EveryThemeDrawsAtEveryShadowFilter) {
    SKIP_WITHOUT_DISPLAY();
    struct Restore {
        ~Restore() { services::graphics().setQualityLevel(2, true); }
    } restore;
    const auto dir = rendertest::scratchDir("themes");
    DemoWorld world;
    auto& theme = world.engine.createObject("level").addComponent<render::WorldTheme>();
    render::DesktopClient client(world.engine, smallWindow());
    services::graphics().setShadows(true);
    std::set<std::uint32_t> grounds;
    for (render::Theme t : render::kAllThemes) {
        SCOPED_TRACE(render::themeName(t));
        theme.theme = t;
        for (int level : {0, 2, 4}) {
            services::graphics().setQualityLevel(level, true);
            EXPECT_NO_THROW(client.runFrame(kFrame));
        }
        client.requestScreenshot(dir / "theme.png");
        client.runFrame(kFrame);
        const Png shot = rendertest::loadPng(dir / "theme.png");
        ASSERT_EQ(shot.width, kWidth);
        grounds.insert(shot.at(kWidth / 2, kHeight - 8));  // the floor at the runner's feet
    }
    EXPECT_GE(grounds.size(), render::kAllThemes.size() - 1);
}

// A runner at 20 units a second: with the speed effect switched on, lines
// streak over the view's edges; switched off (the default), the same run
// draws none of them.
TEST(Window, SpeedEffectShowsOnlyWhenSwitchedOn) {
    SKIP_WITHOUT_DISPLAY();
    struct Restore {
        ~Restore() { services::graphics().setSpeedEffect(false); }
    } restore;
    const auto dir = rendertest::scratchDir("speed");
    auto shoot = [&](bool on, const std::string& name) {
        services::graphics().setSpeedEffect(on);
        DemoWorld world;
        GameObject& runner = world.engine.createObject("playa_local");
        world.engine.createObject("Main Camera", &runner).transform().setLocalPosition({0, 1.7f, 0});
        render::DesktopClient client(world.engine, smallWindow());
        for (int i = 0; i < 90; ++i) {
            runner.transform().setPosition({0.0f, 1.0f, static_cast<float>(i) * 20.0f * static_cast<float>(kFrame)});
            if (i == 89) client.requestScreenshot(dir / name);
            client.runFrame(kFrame);
        }
        return rendertest::loadPng(dir / name);
    };
    const Png off = shoot(false, "off.png"), on = shoot(true, "on.png");
    ASSERT_EQ(off.width, kWidth);
    ASSERT_EQ(on.width, kWidth);
    int brighter = 0;  // edge pixels the white streaks lit up
    for (int y = 0; y < kHeight; y += 2)
        for (int x : {4, 12, kWidth - 12, kWidth - 4})
            if ((on.at(x, y) & 0xff) > (off.at(x, y) & 0xff) + 20) ++brighter;
    EXPECT_GT(brighter, 5);
    EXPECT_EQ(changedRows(shoot(false, "off_again.png"), off).size(), 0u);
}
