#include "app/GameWindow.h"

#include "app/ClientSession.h"
#include "app/MenuRunRecorder.h"
#include "core/MapCatalogue.h"
#include "frontend/MenuPages.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/services/Services.h"
#include "platform/services/SystemBrowser.h"
#include "platform/ui/Button.h"
#include "run/BHopController.h"
#include "run/controls/KeyActions.h"
#include "run/controls/MouseSensitivity.h"
#include "scenes/MapNames.h"

#include <iostream>
#include <utility>
#include <vector>

namespace app {

namespace {

bool openPage(engine::Engine& e, const std::string& page) {
    for (const frontend::MenuPage& route : frontend::menuPages()) {
        if (route.name != page) continue;
        for (const std::string& path : route.presses) {
            engine::GameObject* o = e.find("menuCanvas/" + path);
            ui::Selectable* b =
                o ? o->getComponent<ui::Selectable>() : nullptr;  // a button, or a slot to choose
            if (!b) return false;
            b->click();
        }
        return true;
    }
    return false;
}

// Returns the code it was given, so a caller can print the reason and leave in one statement.
int fail(int code, const std::string& line) {
    std::cerr << "airstrafe: " << line << '\n';
    return code;
}

}  // namespace

const std::vector<std::string>& menuPageNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        for (const frontend::MenuPage& route : frontend::menuPages()) out.push_back(route.name);
        return out;
    }();
    return names;
}

void addGameOptions(CLI::App& cli, GameOptions& o) {
    cli.add_option("--width", o.window.window.width, "Window width in pixels")->check(CLI::Range(160, 16384))->capture_default_str();
    cli.add_option("--height", o.window.window.height, "Window height in pixels")->check(CLI::Range(90, 16384))->capture_default_str();
    cli.add_flag("--fullscreen", o.window.window.fullscreen, "Start fullscreen (F11 toggles)");
    cli.add_option("--store", o.store, "Preference store file (default: $AIRSTRAFE_PREFS, then the data folder)");
    auto* shot = cli.add_option("--screenshot", o.window.screenshotPath,
                                "Save a PNG of frame N (--after-frames) to this path and quit");
    cli.add_option("--after-frames", o.afterFrames, "Frame to save with --screenshot (1 = the first)")
        ->check(CLI::PositiveNumber)
        ->needs(shot);
    cli.add_option("--frame-time", o.window.fixedFrameSeconds,
                   "Feed each window frame this many seconds instead of the clock (reproducible shots)")
        ->check(CLI::Range(0.0, 1.0));
    auto* page = cli.add_option("--page", o.page, "Start in the menu on this page (skips launch and sign-in)")
                     ->check(CLI::IsMember(menuPageNames()));
    auto* join = cli.add_option("--join", o.join.role,
                   "Go from the menu into the configured room service: race (create or join --room on --map), "
                   "host (the map's online room), viewer (host, then Watch), races (the races page) or locked "
                   "(the races page, then a tap on the race titled --room)")
        ->check(CLI::IsMember(joinRoles()))
        ->excludes(page);
    cli.add_option("--map", o.join.map, "Map of --join")->capture_default_str()->needs(join);
    cli.add_option("--room", o.join.title, "Race title of --join race (room \"test_\" + title)")
        ->capture_default_str()
        ->needs(join);
    cli.add_option("--after-seconds", o.window.afterSeconds,
                   "Save --screenshot this many seconds after the window opened (instead of --after-frames)")
        ->check(CLI::PositiveNumber)
        ->needs(shot);
    cli.footer(R"(In the menu: click or touch; the arrow keys and Tab move the focus, Enter or
Space presses, Escape goes back (on the main page it quits the game). In a
map: the first click starts the run, A/D or the arrows steer, Escape pauses,
R restarts, Return respawns, N/L/M are next map, records and menu (Settings,
Desktop keys changes them). F11 fullscreen, F12 screenshot.
Exit codes: 0 window closed, 1 could not start or the --screenshot file
could not be written, 2 bad arguments, 3 no window could be opened.)");
}

int runGame(const GameOptions& o) {
    if (!o.window.screenshotPath.empty() && o.afterFrames < 1 && o.window.afterSeconds <= 0.0)
        return fail(2, "--screenshot needs --after-frames N (1 or more) or --after-seconds S");
    if (!o.join.role.empty() && !scenes::isMapName(o.join.map))
        return fail(2, "--map: unknown map \"" + o.join.map + "\" (airstrafe maps lists them)");
    engine::log::setStderr(true);
    SessionOptions so;
    so.storePath = o.store;
    so.scriptedInput = false;   // the window's own input feeds the game
    so.downloadConfig = false;  // the menu's reader downloads it
    ClientSession session(so);
    std::string error;
    if (!session.open(error)) return fail(1, error);
    engine::Engine& e = session.engine();
    // Every solo run the menu enters records its replay: the score report
    // carries it, and the best run's ghost and splits come with it.
    MenuRunRecorder runs(e);
    if (!o.join.role.empty()) {
        e.scenes().loadNow(core::kMenuScene);
        e.runFrame(0.0);
        if (!joinOnline(e, o.join, error)) return fail(2, error);
    } else if (o.page.empty()) {
        e.scenes().loadNow(core::kLaunchScene);
    } else {
        e.scenes().loadNow(core::kMenuScene);
        e.runFrame(0.0);  // the menu's start-up runs before the page opens
        if (!openPage(e, o.page)) return fail(2, "--page: cannot open \"" + o.page + "\"");
    }
    auto previousBrowser = services::setBrowser(std::make_unique<services::SystemBrowser>());
    render::WindowOptions window = o.window;
    if (!window.screenshotPath.empty()) window.afterFrames = o.afterFrames;
    window.mouseSensitivity = [] { return run::controls::storedMouseSensitivity(); };
    // The keys the player set on the settings page, read at every key.
    window.keyBindings = [] {
        std::vector<render::NamedKeyBinding> named;
        for (const run::controls::KeyPress& k : run::controls::storedKeyPresses())
            named.push_back({k.key, k.control});
        return render::keyBindingsFromNames(named);
    };
    // In a map the camera follows the player's "fieldofview" setting.
    window.fieldOfView = [](const engine::GameObject& camera) {
        const auto* controller = camera.parent() ? camera.parent()->getComponent<BHopController>() : nullptr;
        return controller ? controller->fieldOfView : render::kDefaultFieldOfView;
    };
    const int code = render::runWindow(e, window);
    services::setBrowser(std::move(previousBrowser));
    return code;
}

}  // namespace app
