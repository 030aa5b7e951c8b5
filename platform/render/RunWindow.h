// The desktop main loop: opens a window on the engine's current scene and
// runs frames with the real frame time until the window closes or the game
// quits. F11 or Alt+Enter toggles fullscreen, F12 saves a screenshot.
//
//   render::WindowOptions options;
//   options.screenshotPath = "shot.png";  // save after N frames and quit
//   options.afterFrames = 120;
//   return render::runWindow(engine, options);
#pragma once

#include "platform/render/CameraView.h"
#include "platform/render/KeyBindings.h"
#include "platform/render/Window.h"

#include <filesystem>
#include <functional>

namespace engine {
class Engine;
}

namespace render {

inline constexpr int kExitOk = 0;
inline constexpr int kExitScreenshotFailed = 1;  // the --screenshot file could not be written
inline constexpr int kExitNoWindow = 3;          // no display, no OpenGL 3.3

// Longest frame time handed to the engine, seconds: after a stall (window
// drag, breakpoint) the game resumes instead of jumping ahead.
inline constexpr double kMaxFrameSeconds = 1.0 / 3.0;

struct WindowOptions {
    WindowConfig window;
    // Non-empty: save the frame drawn on frame number afterFrames (1-based,
    // counted from the window opening) to this PNG, then quit.
    std::filesystem::path screenshotPath;
    int afterFrames = 60;
    // > 0: save the first frame drawn at least this many seconds (wall
    // clock) after the window opened instead, for scenes that keep the
    // clock of a server (online rooms).
    double afterSeconds = 0.0;
    // Feed the engine this frame time instead of the clock's (> 0), so a
    // capture shows the same game state on a fast or a loaded machine.
    double fixedFrameSeconds = 0.0;
    // Off when a bot or script fills the game's input instead of the window.
    bool feedGameInput = true;
    // The camera's field of view (the player controller's "fieldofview");
    // unset: kDefaultFieldOfView.
    FieldOfViewLookup fieldOfView;
    // The mouse-sensitivity setting for mouse steering; unset: the default.
    std::function<float()> mouseSensitivity;
    // The player's key bindings, asked at every key; unset: the defaults.
    std::function<std::vector<KeyBinding>()> keyBindings;
};

// Takes over the main loop; returns an exit code (above). Errors are
// logged with a readable reason; nothing is thrown.
int runWindow(engine::Engine& engine, const WindowOptions& options);

}  // namespace render
