#include "scenes/HudLayout.h"

#include "platform/engine/Engine.h"
#include "platform/services/ChatPanel.h"
#include "platform/ui/WidgetFactory.h"

namespace scenes {

using engine::GameObject;
using ui::Placement;
using ui::vec2;

namespace {

// Anchors (fractions of the parent, y down).
constexpr vec2 kTopLeft{0.0f, 0.0f}, kTop{0.5f, 0.0f}, kTopRight{1.0f, 0.0f};
constexpr vec2 kCentre{0.5f, 0.5f};
constexpr vec2 kBottomLeft{0.0f, 1.0f}, kBottom{0.5f, 1.0f}, kBottomRight{1.0f, 1.0f};

constexpr vec2 kSmallButton{140.0f, 140.0f};
constexpr vec2 kStrafeButton{380.0f, 380.0f};
constexpr vec2 kScreenButton{420.0f, 110.0f};

// Switches the object off but returns a reference to it, so a field can be filled and its widget
// hidden in one step.
ObjectRef hidden(GameObject& o) {
    o.setActive(false);
    return ObjectRef(&o);
}

// A centred modal screen: a dim backdrop over everything with a card in it.
GameObject& modal(engine::Engine& e, const char* name, GameObject& parent) {
    // Returns the backdrop, still active, and not the card: callers place their widgets against
    // the full screen and hide it when done. The card reaches 550 to each side and 410 up and down
    // from the centre, so centred content must stay within that.
    GameObject& screen = ui::makePanel(e, name, parent, Placement::fill(), ui::colors::dim);
    ui::makePanel(e, "card", screen, Placement::at(kCentre, {0, 0}, {1100, 820}), ui::Color{0.1f, 0.1f, 0.14f, 0.9f});
    return screen;
}

// The five race texts under `canvas`. The countdown (0) lies on the canvas
// itself, since the race controller moves it between the middle and the
// bottom; the message and the waiting notice (1, 4) below the clock; the
// player count and the roster (2, 3) down the left side, a line per
// player, clear of the view ahead.
std::array<ObjectRef, 5> raceTexts(engine::Engine& e, GameObject& canvas) {
    std::array<ObjectRef, 5> texts;
    GameObject& race = ui::makeRect(e, "racePanel", canvas, Placement::at(kTop, {0, 150}, {900, 300}));
    GameObject& roster = ui::makeRect(e, "raceRoster", canvas, Placement::at(kTopLeft, {30, 200}, {560, 760}));
    for (int i = 0; i < 5; ++i) {
        const bool listed = i == 2 || i == 3;
        GameObject* parent = listed ? &roster : &race;
        Placement at = listed ? Placement::at(kTopLeft, {0.0f, i == 2 ? 0.0f : 60.0f}, {560.0f, i == 2 ? 56.0f : 700.0f})
                              : Placement::at(kTop, {0.0f, 60.0f * i}, {900, 56});
        if (i == 0) {
            parent = &canvas;
            at = Placement::at(kBottom, {0, -60}, {1000, 80});
        }
        GameObject& text = ui::makeText(e, "raceText" + std::to_string(i), *parent, at, "", listed ? 36.0f : 40.0f);
        if (listed) {
            text.getComponent<ui::Text>()->align = ui::TextAlign::Left;
            text.getComponent<ui::Text>()->fromTop = i == 3;
        }
        texts[static_cast<std::size_t>(i)] = ObjectRef(&text);
    }
    return texts;
}

}  // namespace

void buildPlayerScreen(engine::Engine& e, MapScene& s) {
    GameObject& canvas = ui::makeCanvas(e, "gameCanvas", 0);
    s.gameCanvas = ObjectRef(&canvas);
    PlayerHud& h = s.hud;

    // Steering: two big strafe buttons, or a joystick and a jump button.
    GameObject& buttons = ui::makeRect(e, "buttonsPanel", canvas, Placement::fill());
    h.buttonsPanel = ObjectRef(&buttons);
    h.leftStrafe = ObjectRef(&ui::makeButton(e, "leftStrafe", buttons, Placement::at(kBottomLeft, {40, -40}, kStrafeButton), "<"));
    h.rightStrafe = ObjectRef(&ui::makeButton(e, "rightStrafe", buttons, Placement::at(kBottomRight, {-40, -40}, kStrafeButton), ">"));
    GameObject& joy = ui::makeRect(e, "joystickPanel", canvas, Placement::fill());
    h.joystickPanel = hidden(joy);
    GameObject& stick = ui::makeRect(e, "joystick", joy, Placement::at(kBottomLeft, {60, -60}, {420, 420}));
    stick.addComponent<ui::Image>().sprite = "joystick";
    h.joystick = ObjectRef(&stick);
    h.jumpButton = ObjectRef(&ui::makeButton(e, "jumpButton", joy, Placement::at(kBottomRight, {-80, -80}, {280, 280}), "Jump"));

    // Always-on controls along the top edge.
    h.pauseButton = ObjectRef(&ui::makeButton(e, "pauseButton", canvas, Placement::at(kTopLeft, {30, 30}, kSmallButton), "II"));
    h.restartButton = ObjectRef(&ui::makeButton(e, "restartButton", canvas, Placement::at(kTopLeft, {190, 30}, kSmallButton), "R"));
    h.changeModeButton = ObjectRef(&ui::makeButton(e, "changeModeButton", canvas, Placement::at(kTopRight, {-30, 30}, {260, 110}), "Watch"));
    h.slashButton = hidden(ui::makeButton(e, "slashButton", canvas, Placement::at(kBottomRight, {-460, -60}, {200, 200}), "Slash"));
    GameObject& fps = ui::makePanel(e, "fpsCounter", canvas, Placement::at(kTopRight, {-310, 30}, {160, 70}), ui::colors::dim);
    fps.getComponent<ui::Panel>()->raycastTarget = false;
    h.fpsCounter = hidden(fps);
    h.fpsText = ObjectRef(&ui::makeText(e, "fpsText", fps, Placement::fill(), "0", 40.0f));

    h.raceTexts = raceTexts(e, canvas);

    // The host's viewers: how many watch and who, under the pause controls.
    // Shown by the broadcast handler only to a host outside races.
    hidden(ui::makeText(e, "hostViewers", canvas, Placement::at(kTopLeft, {30, 200}, {520, 56}), "Spectators: 0", 40.0f))
        ->getComponent<ui::Text>()->align = ui::TextAlign::Left;
    GameObject& hostList = ui::makeText(e, "hostVList", canvas, Placement::at(kTopLeft, {30, 260}, {520, 560}), "", 34.0f);
    hostList.getComponent<ui::Text>()->align = ui::TextAlign::Left;
    hostList.getComponent<ui::Text>()->fromTop = true;
    hidden(hostList);

    h.startText = ObjectRef(&ui::makeText(e, "startText", canvas, Placement::at(kCentre, {0, -120}, {1200, 120}), "Touch to start", 72.0f));
    h.respSplash = hidden(ui::makeText(e, "respSplash", canvas, Placement::at(kTop, {0, 260}, {900, 100}),
                                       "Checkpoint!", 64.0f));

    GameObject& dead = modal(e, "deadScreen", canvas);
    ui::makeText(e, "deadText", dead, Placement::at(kCentre, {0, -200}, {1000, 140}), "You died", 96.0f);
    h.respButton = ObjectRef(&ui::makeButton(e, "respButton", dead, Placement::at(kCentre, {0, 80}, kScreenButton), "Respawn"));
    h.deadScreen = hidden(dead);

    GameObject& pause = modal(e, "pauseScreen", canvas);
    ui::makeText(e, "pausedText", pause, Placement::at(kCentre, {0, -330}, {1000, 110}), "Paused", 80.0f);
    h.resumeButton = ObjectRef(&ui::makeButton(e, "resumeButton", pause, Placement::at(kCentre, {-240, -190}, kScreenButton), "Resume"));
    h.exitButton = ObjectRef(&ui::makeButton(e, "exitButton", pause, Placement::at(kCentre, {240, -190}, kScreenButton), "Menu"));
    // Only what a player tunes mid-run: the movement's own constants stay out of reach.
    h.sensitivitySlider =
        ObjectRef(&ui::makeSlider(e, "sensitivitySlider", pause, Placement::at(kCentre, {0, 40}, {800, 50}),
                                  0.1f, 10.0f, 1.0f, "Sensivity: 1"));
    h.pauseScreen = hidden(pause);

    GameObject& finish = modal(e, "finishScreen", canvas);
    h.yourTime = ObjectRef(&ui::makeText(e, "yourTime", finish, Placement::at(kCentre, {0, -300}, {1000, 90}), "", 64.0f));
    h.bestTime = ObjectRef(&ui::makeText(e, "bestTime", finish, Placement::at(kCentre, {0, -200}, {1000, 80}), "", 52.0f));
    h.reward = ObjectRef(&ui::makeText(e, "reward", finish, Placement::at(kCentre, {0, -110}, {1000, 80}), "", 52.0f));
    h.worldRecord = ObjectRef(&ui::makeText(e, "worldRecord", finish, Placement::at(kCentre, {0, -20}, {1000, 80}), "WR: -.--", 52.0f));
    h.nextButton = ObjectRef(&ui::makeButton(e, "nextButton", finish, Placement::at(kCentre, {-240, 130}, kScreenButton), "Next map"));
    h.finishRestartButton = ObjectRef(&ui::makeButton(e, "finishRestartButton", finish, Placement::at(kCentre, {240, 130}, kScreenButton), "Again"));
    h.recordsButton = ObjectRef(&ui::makeButton(e, "recordsButton", finish, Placement::at(kCentre, {-240, 270}, kScreenButton), "Records"));
    h.finishExitButton = ObjectRef(&ui::makeButton(e, "finishExitButton", finish, Placement::at(kCentre, {240, 270}, kScreenButton), "Menu"));
    h.finishScreen = hidden(finish);
    // Over the finish screen, under its buttons: why the run paid nothing.
    h.cheatNotice =
        hidden(ui::makeText(e, "cheatNotice", canvas, Placement::at(kCentre, {0, 372}, {1000, 80}),
                            "Unreal time, try again!", 48.0f));

    // Drawn last: the hit flash and the loading cover lie over everything.
    GameObject& hit = ui::makePanel(e, "hitSplash", canvas, Placement::fill(), ui::Color{0.8f, 0.0f, 0.0f, 0.35f});
    hit.getComponent<ui::Panel>()->raycastTarget = false;
    h.hitSplash = hidden(hit);
    GameObject& loading = ui::makePanel(e, "loading_panel", canvas, Placement::fill(), ui::colors::black);
    ui::makeText(e, "loadingText", loading, Placement::at(kCentre, {0, 0}, {1000, 120}), "Loading...", 72.0f);
    h.loadingPanel = hidden(loading);
}

void buildViewerScreen(engine::Engine& e, MapScene& s) {
    GameObject& canvas = ui::makeCanvas(e, "viewCanvas", 0);
    ViewerHud& v = s.viewer;
    // The watched host's viewers (its "RPC_PListSync"), top left.
    GameObject& count = ui::makeText(e, "hostViewers", canvas, Placement::at(kTopLeft, {30, 30}, {520, 56}), "Spectators: 0", 40.0f);
    count.getComponent<ui::Text>()->align = ui::TextAlign::Left;
    v.viewerCount = ObjectRef(&count);
    GameObject& names = ui::makeText(e, "hostVList", canvas, Placement::at(kTopLeft, {30, 90}, {520, 520}), "", 34.0f);
    names.getComponent<ui::Text>()->align = ui::TextAlign::Left;
    names.getComponent<ui::Text>()->fromTop = true;
    v.viewerNames = ObjectRef(&names);
    // Whom we watch, above the view controls.
    v.targetText = ObjectRef(&ui::makeText(e, "targetText", canvas, Placement::at(kBottom, {0, -170}, {1000, 60}), "", 44.0f));
    v.nextTargetButton = ObjectRef(&ui::makeButton(e, "viewNextButton", canvas, Placement::at(kBottom, {-230, -30}, kScreenButton), "Next player"));
    v.changeViewButton = ObjectRef(&ui::makeButton(e, "viewChangeViewButton", canvas, Placement::at(kBottom, {230, -30}, kScreenButton), "Change view"));
    v.restartButton = ObjectRef(&ui::makeButton(e, "viewRestartButton", canvas, Placement::at(kBottomLeft, {30, -30}, kScreenButton), "Restart"));
    v.exitButton = ObjectRef(&ui::makeButton(e, "viewExitButton", canvas, Placement::at(kBottomRight, {-30, -30}, kScreenButton), "Menu"));
    v.changeModeButton = ObjectRef(&ui::makeButton(e, "viewChangeModeButton", canvas, Placement::at(kTopRight, {-30, 30}, {260, 110}), "Play"));
    v.raceTexts = raceTexts(e, canvas);  // empty, so unseen, outside races
    for (int i : {0, 1, 4}) v.raceTexts[static_cast<std::size_t>(i)]->setActive(false);  // shown by the race
    GameObject& loading = ui::makePanel(e, "loading_panel", canvas, Placement::fill(), ui::colors::black);
    ui::makeText(e, "loadingText", loading, Placement::at(kCentre, {0, 0}, {1000, 120}), "Looking for a player...", 64.0f);
    v.loadingPanel = hidden(loading);
    s.viewCanvas = hidden(canvas);  // the scene manager shows the screen of the role
}

void buildSceneTexts(engine::Engine& e, MapScene& s) {
    // Not a child of gameCanvas, so hiding the player screen does not hide these texts.
    GameObject& canvas = ui::makeCanvas(e, "hudTexts", 1);
    s.hudTexts = ObjectRef(&canvas);
    s.hud.secondsText = ObjectRef(&ui::makeText(e, "SecondsText", canvas, Placement::at(kTop, {0, 30}, {500, 90}), "0 s", 72.0f));
    GameObject& speed = ui::makeText(e, "SpeedText", canvas, Placement::at(kTop, {0, 120}, {500, 60}), "Speed: 0.00", 40.0f);
    s.hud.speedText = hidden(speed);  // shown when the setting is on
    // The viewer's copies of the two, showing the watched host's clock and
    // speed. Made after the player's own, so that a lookup by the bare name
    // still finds the player's.
    GameObject& viewer = *s.viewCanvas;
    s.viewer.secondsText = ObjectRef(&ui::makeText(e, "SecondsText", viewer, Placement::at(kTop, {0, 30}, {500, 90}), "0.00 s", 72.0f));
    // Not hidden by itself, unlike the player's speed text; it shows whenever the viewer canvas
    // does.
    s.viewer.speedText = ObjectRef(&ui::makeText(e, "SpeedText", viewer, Placement::at(kTop, {0, 120}, {500, 60}), "Speed: 0.00", 40.0f));
}

void ensureChatCanvas(engine::Engine& e, MapScene& s) {
    // The search includes inactive objects, so a carried canvas that is switched off is reused and
    // not duplicated. It is taken as it is, with nothing added.
    if (GameObject* carried = e.findIncludingInactive("CanvasChat")) {
        s.canvasChat = ObjectRef(carried);
        return;
    }
    GameObject& canvas = ui::makeCanvas(e, "CanvasChat", 10);
    canvas.addComponent<services::ChatPanel>();
    GameObject& window = ui::makePanel(e, "chatWindow", canvas, Placement::at(kTopRight, {-30, 170}, {640, 700}), ui::colors::dim);
    // Only the window starts hidden; the ChatPanel sits on the canvas, which stays active.
    window.setActive(false);
    s.canvasChat = ObjectRef(&canvas);
}

}  // namespace scenes
