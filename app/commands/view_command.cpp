// `airstrafe view`: opens the window on the renderer's demo course or on a
// map seen from its start, to look at drawing and input without playing,
// and to take screenshots under Xvfb.
#include "app/CommandRegistry.h"

#include "platform/engine/Engine.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/render/DemoScene.h"
#include "platform/render/RunWindow.h"
#include "run/BHopController.h"
#include "run/PlayerRig.h"
#include "scenes/MapNames.h"
#include "scenes/SceneRegistry.h"

#include <iostream>
#include <memory>
#include <string>

namespace {

// Filled by the command-line parser and read by runView. afterFrames keeps its 0 unless the option
// is given, and that 0 is how runView notices a screenshot asked for without a frame number.
struct ViewOptions {
    render::WindowOptions window;
    std::string map;
    int afterFrames = 0;
    bool noVsync = false;
};

int runView(const ViewOptions& o) {
    render::WindowOptions options = o.window;
    options.window.vsync = !o.noVsync;
    if (!options.screenshotPath.empty()) {
        // The parser's positive-number check applies to a value that was typed, so the default 0
        // has to be caught here.
        if (o.afterFrames < 1) {
            std::cerr << "view: --after-frames must be 1 or more with --screenshot\n";
            return 2;
        }
        options.afterFrames = o.afterFrames;
    }
    engine::Engine engine;
    // Declared after the engine it is built on, so it is destroyed before it.
    physics::PhysicsWorld world(engine);
    if (o.map.empty()) {
        render::buildDemoScene(engine);
    } else {
        if (!scenes::isMapName(o.map)) {
            std::cerr << "view: no map named \"" << o.map << "\" (airstrafe maps lists them)\n";
            return 2;
        }
        // Exit code 1 means a listed map failed to build; a bad argument gives 2.
        if (!scenes::buildMapSceneFromFile(engine, scenes::defaultMapsDir(), o.map)) return 1;
        // A still player at the start: the view a run begins with.
        run::PlayerRigOptions rig;
        rig.isLocal = false;
        // Without an object named "player" the rig keeps its default position and yaw.
        if (engine::GameObject* start = engine.find("player")) {
            rig.position = start->transform().position();
            rig.yawDegrees = engine::yawOf(start->transform().rotation());
        }
        run::buildPlayer(engine, rig);
    }
    // Looks for the controller on the camera's parent at each call, so a change to its field of
    // view shows in the window. A camera with no parent, or whose parent has no controller, gets
    // the renderer's default.
    options.fieldOfView = [](const engine::GameObject& camera) {
        const auto* controller = camera.parent() ? camera.parent()->getComponent<BHopController>() : nullptr;
        return controller ? controller->fieldOfView : render::kDefaultFieldOfView;
    };
    return render::runWindow(engine, options);
}

app::CommandRegistrar registrar{
    "view", [](CLI::App& parent, int& exitCode) {
        // Shared because parsing fills the options after this function has returned; the
        // callback's copy keeps them alive until runView reads them. exitCode is held by
        // reference, so it must outlive the parse.
        auto options = std::make_shared<ViewOptions>();
        CLI::App* sub = parent.add_subcommand("view", "Open a window on the demo course or on a map's start");
        sub->add_option("--map", options->map, "Scene name of a map (default: the demo course)");
        sub->add_option("--width", options->window.window.width, "Window width in pixels")
            ->check(CLI::Range(160, 16384))
            ->capture_default_str();
        sub->add_option("--height", options->window.window.height, "Window height in pixels")
            ->check(CLI::Range(90, 16384))
            ->capture_default_str();
        sub->add_flag("--fullscreen", options->window.window.fullscreen, "Start fullscreen (F11 toggles)");
        sub->add_flag("--no-vsync", options->noVsync, "Do not wait for the display's refresh");
        auto* shot = sub->add_option("--screenshot", options->window.screenshotPath,
                                     "Save a PNG of frame N (--after-frames) to this path and quit");
        // A frame number without --screenshot is refused by the parser; the reverse case is left
        // to runView.
        sub->add_option("--after-frames", options->afterFrames, "Frame to save with --screenshot")
            ->check(CLI::PositiveNumber)
            ->needs(shot);
        sub->add_option("--frame-time", options->window.fixedFrameSeconds,
                        "Feed each frame this many seconds instead of the clock (reproducible shots)")
            ->check(CLI::Range(0.0, 1.0));
        sub->callback([options, &exitCode] { exitCode = runView(*options); });
    }};

}  // namespace
