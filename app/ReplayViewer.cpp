/*
 * Plays a recorded replay in the window under the viewer's own controls. Buttons and keys only
 * change the state of controls_; each tick asks it whether to restart, hold the picture or run one
 * recorded frame. A restart loads the map again and builds a new playback, while the control
 * canvas stays up throughout.
 */
#include "app/ReplayViewer.h"

#include "app/ClientSession.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/input/Input.h"
#include "platform/render/DesktopClient.h"
#include "platform/ui/Button.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/WidgetFactory.h"

#include <chrono>
#include <cstdio>
#include <thread>

namespace app {

namespace {

using run::replay::PlaybackControls;
using Clock = PlaybackControls::Clock;

constexpr ui::Color kButtonColour{0.15f, 0.15f, 0.2f, 0.8f};  // the widget factory's
constexpr ui::Color kInUseColour{0.95f, 0.65f, 0.15f, 0.9f};  // the menu's accent
constexpr auto kStillFrame = std::chrono::milliseconds(16);

}  // namespace

// Keeps references to the session, client and replay, so all three must outlive the viewer.
ReplayViewer::ReplayViewer(ClientSession& session, render::DesktopClient& client, const run::replay::Replay& replay,
                           PlayMode mode)
    : session_(session), client_(client), replay_(replay), mode_(mode) {
    addControls();
    controls_.restart();  // the first tick starts the playback
}

ReplayViewer::~ReplayViewer() {
    // The playback goes first, since its callbacks use this viewer's blocker.
    playback_.reset();
    if (engine::GameObject* c = canvas_.get()) session_.engine().destroy(*c);  // its buttons point here
}

// The controls on a canvas above the game's: a panel that swallows touches,
// and Pause, the speeds and Restart on it.
void ReplayViewer::addControls() {
    engine::Engine& e = session_.engine();
    engine::GameObject& canvas = ui::makeCanvas(e, "replayCanvas", 100);
    // Each restart reloads the map through startPlayback; without this the controls would go with
    // the old scene.
    e.dontDestroyOnLoad(canvas);
    canvas_ = engine::ObjectRef(&canvas);
    blocker_ = engine::ObjectRef(&ui::makePanel(e, "replayBlocker", canvas, ui::Placement::fill(), ui::colors::clear));
    auto onClick = [](engine::GameObject& button, std::function<void()> action) {
        button.getComponent<ui::Button>()->onClick.addListener(std::move(action));
    };
    engine::GameObject& pause =
        ui::makeButton(e, "replayPause", canvas, ui::Placement::at({0.0f, 1.0f}, {355.0f, -70.0f}, {220, 90}), "Pause");
    onClick(pause, [this] {
        controls_.togglePause();
        showState();
    });
    pause_ = engine::ObjectRef(&pause);
    // Speed buttons are 150 wide and placed 170 apart, at 560, 730 and so on. `x` ends one step
    // past the last, and Restart goes 60 beyond that.
    float x = 560.0f;
    for (double speed : PlaybackControls::kSpeeds) {
        char label[16];
        // %g drops trailing zeros, giving "x0.25" and "x4".
        std::snprintf(label, sizeof label, "x%g", speed);
        engine::GameObject& b =
            ui::makeButton(e, std::string("speed") + label, canvas, ui::Placement::at({0.0f, 1.0f}, {x, -70.0f}, {150, 90}), label);
        onClick(b, [this, speed] {
            controls_.setSpeed(speed);
            showState();
        });
        speeds_.emplace_back(speed, engine::ObjectRef(&b));
        x += 170.0f;
    }
    engine::GameObject& again =
        ui::makeButton(e, "replayRestart", canvas, ui::Placement::at({0.0f, 1.0f}, {x + 60.0f, -70.0f}, {220, 90}), "Restart");
    onClick(again, [this] {
        controls_.restart();
        showState();
    });
    for (SDL_Scancode key : {SDL_SCANCODE_P, SDL_SCANCODE_SPACE})
        client_.addKeyAction(key, [this] {
            controls_.togglePause();
            showState();
        });
    showState();
}

// The buttons show the state: "Pause" or "Play", the speed in use lit.
void ReplayViewer::showState() {
    if (engine::GameObject* label = pause_ ? pause_->findChild("Text") : nullptr)
        if (auto* t = label->getComponent<ui::Text>()) t->text = controls_.paused() ? "Play" : "Pause";
    // Exact comparison of doubles works because a button passes setSpeed the same value that is
    // stored beside it here.
    for (auto& [speed, button] : speeds_)
        if (auto* image = button ? button->getComponent<ui::Image>() : nullptr)
            image->color = speed == controls_.speed() ? kInUseColour : kButtonColour;
}

bool ReplayViewer::startPlayback(std::string& error) {
    // The old playback is dropped before its scene is replaced. If the load then fails, playback_
    // stays null.
    playback_.reset();
    input::get().reset();
    if (!session_.loadMap(replay_.map, mode_, error)) return false;
    playback_ = std::make_unique<run::replay::ReplayPlayback>(session_.engine(), replay_);
    // The recorded touches reach the run's widgets; the window's do not.
    playback_->onFrameStart = [this] {
        if (blocker_) blocker_->setActive(false);
    };
    playback_->onInputTaken = [this] {
        if (blocker_) blocker_->setActive(true);
    };
    // Lets each pass of the replay report a divergence once.
    warned_ = false;
    showState();
    return true;
}

// A tick that restarts only loads the map; the first recorded frame runs on the next tick.
bool ReplayViewer::tick(std::string& error) {
    switch (controls_.next(playback_ && playback_->done(), Clock::now())) {
        case PlaybackControls::Next::Restart: return startPlayback(error);
        case PlaybackControls::Next::Still:
            // No game frame runs here, so scene time stands still. The 16 ms sleep keeps the loop
            // from spinning while the picture is still shown about 60 times a second.
            client_.showStill();
            std::this_thread::sleep_for(kStillFrame);
            return true;
        case PlaybackControls::Next::Frame: break;
    }
    // Covers a call to play a frame when no playback exists, as after a failed load.
    if (!playback_) return startPlayback(error);
    // The game is stepped by the recorded frame length whatever the chosen speed, so the
    // simulation is unaffected by it; only the deadline from controls_ sets the pace on the wall
    // clock.
    const double dt = playback_->nextFrameSeconds();
    client_.runFrame(dt);
    std::this_thread::sleep_until(controls_.frameDone(dt, Clock::now()));
    if (playback_->done() && !warned_ && !playback_->divergence().empty()) {
        engine::log::warn("replay: " + playback_->divergence());
        warned_ = true;
    }
    return true;
}

}  // namespace app
