// The desktop client: one window showing an engine's scene. It hooks into
// the engine's frame (poll at step 1, draw at step 5) and reads scene state
// only; game logic stays in the components.
//
// runWindow (RunWindow.h) is the usual entry; benchmarks and tests drive a
// DesktopClient frame by frame.
#pragma once

#include "platform/render/CameraView.h"
#include "platform/render/KeyBindings.h"
#include "platform/render/RunFeel.h"
#include "platform/render/SceneRenderer.h"
#include "platform/render/Window.h"

#include <SDL_scancode.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

struct SDL_KeyboardEvent;

namespace engine {
class Engine;
}
namespace ui {
class KeyboardNavigator;
}

namespace render {

class ImGuiLayer;
class PictureCache;
class UiPainter;
class DesktopInput;

class DesktopClient {
public:
    // Opens the window; throws RenderError when there is no display or GL.
    DesktopClient(engine::Engine& engine, const WindowConfig& config);
    ~DesktopClient();
    DesktopClient(const DesktopClient&) = delete;
    DesktopClient& operator=(const DesktopClient&) = delete;

    // One engine frame of dt seconds (polls, updates, draws, swaps).
    void runFrame(double dt);
    // The window's events and a fresh picture of the scene as it stands,
    // with no engine frame: nothing in the game moves on (a paused replay).
    // Clicks and bound keys still reach the widgets.
    void showStill();
    // The window was closed or the game asked to quit.
    bool quitRequested() const;

    // Saves the next drawn frame to this file.
    void requestScreenshot(std::filesystem::path path);
    // False when the last requested screenshot could not be written.
    bool lastScreenshotOk() const { return lastScreenshotOk_; }
    int screenshotsTaken() const { return screenshotsTaken_; }

    // Off: the window's touches and keys no longer reach the game's input
    // (a bot or script drives it); clicks still reach the UI.
    void setFeedsGameInput(bool on);
    // Off: widgets under the mouse are not lit up (reproducible screenshots).
    void setHoverLight(bool on) { hoverLight_ = on; }
    // Where the camera's field of view comes from (see CameraView.h).
    void setFieldOfView(FieldOfViewLookup lookup) { fieldOfView_ = std::move(lookup); }
    // A key that runs `action` when pressed (a viewer's own keys); the game
    // and the widgets never see it.
    void addKeyAction(SDL_Scancode key, std::function<void()> action);
    // Where the mouse-sensitivity setting comes from (see DesktopInput.h).
    void setMouseSensitivity(std::function<float()> lookup);
    // Where the key bindings come from (see DesktopInput.h).
    void setKeyBindings(std::function<std::vector<KeyBinding>()> lookup);
    bool mouseCaptured() const;
    // What the 3D pass drew last (quality in use, items drawn).
    const FrameStats& lastFrameStats() const;

    Window& window() { return *window_; }
    // Seconds the last frame spent in drawing (step 5), swap included.
    double lastDrawSeconds() const { return lastDrawSeconds_; }

private:
    void poll();
    // Menu keys (arrows, Tab, Enter, Space) move and press the UI focus
    // where no player steers; true when the key was used.
    bool navigationKey(const SDL_KeyboardEvent& key);
    bool runKeyAction(SDL_Scancode key);
    void draw();
    void saveScreenshot();

    engine::Engine& engine_;
    std::unique_ptr<Window> window_;
    std::unique_ptr<ImGuiLayer> imgui_;
    std::unique_ptr<SceneRenderer> scene_;
    std::unique_ptr<PictureCache> pictures_;  // before ui_, which draws with it
    std::unique_ptr<UiPainter> ui_;
    std::unique_ptr<DesktopInput> input_;
    std::unique_ptr<ui::KeyboardNavigator> keys_;
    FieldOfViewLookup fieldOfView_;
    int pollerId_ = 0;
    bool closeRequested_ = false;
    bool mouseMoved_ = false;
    bool hoverLight_ = true;
    std::vector<std::pair<SDL_Scancode, std::function<void()>>> keyActions_;
    std::optional<std::filesystem::path> pendingShot_;
    bool shotByKey_ = false;
    bool lastScreenshotOk_ = true;
    int screenshotsTaken_ = 0;
    double lastDrawSeconds_ = 0.0;
    double frameSeconds_ = 0.0;  // game time of the frame being drawn; 0 for a still
    RunFeel feel_;
    unsigned frameCount_ = 0;  // seeds the speed lines
};

}  // namespace render
