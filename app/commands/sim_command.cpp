// airstrafe sim SCRIPT.json: runs the real player controller in a real
// physics world, headless, and prints one JSON object per frame.
#include "app/CommandRegistry.h"
#include "platform/engine/Log.h"
#include "run/sim/SimRun.h"

#include <fstream>
#include <iostream>
#include <sstream>

namespace {

// Registers the sim command, which runs a scripted course and streams the result to stdout. The
// callback reads the script text from a file or standard input, parses it, and only then runs the
// simulation with the chosen output options. An unreadable file and a script that does not parse
// both end with this code and one line on stderr, before any simulation output.
constexpr int kBadScript = 2;

// Shown as the footer of the command's help, line breaks included. It is plain text that nothing
// here checks against parseSimScript, so a change to the script format has to be made in both
// places.
constexpr char kHelp[] = R"(Runs the player controller headless on a scripted course and prints one JSON
object per frame: frame, t, pos, yaw, speed, vy, grounded, surfing, flying,
bonus, gravity, pitch, rotQ, touches, hits (tags touched this frame).

Script (JSON object; only "frames" is required):
  mode       "classic" | "speedrun" | "surf"              (default "classic")
  scheme     "buttons" | "joystick" | "none"              (default "buttons")
  swipe, gyro  true / false                    (default: swipe on, gyro off)
  screen     [w, h] pixels                                (default [1920, 1080])
  dt         frame time, s (default 1/60)   fixed_dt  physics step, s (0.02)
  frames     frames to run
  prefs      {"sensitivity": 3, ...}  stored preferences to seed
  start      {"position": [x,y,z], "yaw": deg, "speed": v}   (speed: defSpeed)
  colliders  [{"type": "box", "center": [..], "size": [..], "rotation": [..],
               "tag": "Teleport", "dest": {"position": [..], "yaw": deg}}, ...]
  input      [{"frame": n, <one of>}, ...]
               "press" / "release": "left" | "right"   (the on-screen buttons)
               "axis": -1..1 (joystick)   "jump": true / false (jump button)
               "touch": {"id", "phase", "x", "y", "dx", "dy"}
               "attitude": [x, y, z, w]   (gyroscope)
World: y is up, yaw 0 faces +z, a right turn increases yaw. The run counts as
started at frame 0. A bad script prints one error line naming the field and
exits with code 2.)";

}  // namespace

static app::CommandRegistrar registerSim("sim", [](CLI::App& parent, int& exitCode) {
    auto* cmd = parent.add_subcommand("sim", "Run the player controller on a scripted course (JSON lines out)");
    cmd->footer(kHelp);
    // Script name, options and summary flag are shared with the callback, which runs after this
    // function has returned.
    auto script = std::make_shared<std::string>();
    auto options = std::make_shared<run::sim::SimOptions>();
    cmd->add_option("SCRIPT", *script, "Movement script (JSON); - reads standard input")->required();
    // Writes straight into the options given to runSim; zero and negative values are refused while
    // parsing.
    cmd->add_option("--every", options->every, "Print every Nth frame (and the last)")->check(CLI::PositiveNumber);
    auto summaryOnly = std::make_shared<bool>(false);
    cmd->add_flag("--summary", *summaryOnly, "Print only a summary line: distance, speeds, jumps, dead, finished");
    // The callback returns nothing, so each way out sets exitCode itself before leaving.
    cmd->callback([script, options, summaryOnly, &exitCode] {
        std::string text;
        // A lone "-" means standard input, so a script can be piped in; a file with that name can
        // be given as "./-".
        if (*script == "-") {
            text = run::sim::readScriptText(std::cin);
        } else {
            std::ifstream file(*script, std::ios::binary);
            if (!file) {
                std::cerr << "sim: cannot read " << *script << '\n';
                exitCode = kBadScript;
                return;
            }
            text = run::sim::readScriptText(file);
        }
        auto parsed = run::sim::parseSimScript(text);
        // The parser returns either a script or an error, so the std::get below is reached only
        // with a script in hand.
        if (auto* err = std::get_if<run::sim::SimScriptError>(&parsed)) {
            std::cerr << "sim: bad script: " << err->text() << '\n';
            exitCode = kBadScript;
            return;
        }
        // Only changes the options when --summary is given; otherwise the defaults of SimOptions
        // decide what is printed.
        if (*summaryOnly) {
            options->frames = false;
            options->summary = true;
        }
        // Stdout carries the JSON lines, so log messages are sent to stderr before the run begins.
        engine::log::setStderr(true);
        run::sim::runSim(std::get<run::sim::SimScript>(parsed), *options, std::cout);
        exitCode = 0;
    });
});
