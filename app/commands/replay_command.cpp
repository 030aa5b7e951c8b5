// airstrafe replay verify FILE: re-simulates a recorded run through the
// real game headless and says whether it proves its finish time.
// airstrafe replay play FILE: the same re-simulation shown in the window,
// at ×0.25 to ×4, paused and resumed, started again with Restart or at its
// end.
#include "app/ClientSession.h"
#include "app/CommandRegistry.h"
#include "app/ReplayViewer.h"
#include "app/commands/replay_fetch_command.h"
#include "platform/engine/Engine.h"
#include "platform/render/DesktopClient.h"
#include "platform/render/RenderError.h"
#include "platform/render/RunWindow.h"
#include "run/BHopController.h"
#include "app/headless/ReplayVerifier.h"
#include "app/headless/WarmVerifier.h"
#include "platform/engine/Log.h"
#include "run/replay/ReplayCodec.h"
#include "run/replay/BestReplays.h"
#include "run/replay/ReplayRecorder.h"
#include "run/replay/SplitRules.h"
#include "scenes/MapNames.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <iostream>
#include <memory>
#include <optional>

namespace {

constexpr int kProven = 0;
constexpr int kNotProven = 1;
constexpr int kUnreadable = 2;

constexpr char kVerifyFooter[] = R"(Prints one JSON object on stdout:
  {"map", "mode", "finished", "time", "valid", "frames", "error"}
time is the board's number (whole milliseconds, cut off). error is null
when the replay proves its run. Exit codes: 0 a finished,
valid run whose re-simulated time equals the recorded one, 1 anything else
(error says why), 2 the file cannot be read or is not a replay (one line
on stderr).)";

// What a server's check adds: its own configuration and maps, caps.
struct VerifyArgs {
    std::string file;
    std::string config;  // configuration file; set: offline, nothing downloaded
    std::string maps;
    // 0 means no cap, as it does for maxCpuSeconds.
    std::size_t maxFrames = 0;
    double maxCpuSeconds = 0.0;
};

// Decodes the file, builds the verifier's options from the arguments and prints the verdict.
// Failures before the simulation leave stdout empty and return 2; once the verifier has run, the
// JSON line is printed whether or not the run is proven.
int verify(const VerifyArgs& a) {
    const std::string& file = a.file;
    auto read = run::replay::readReplayFile(file);
    if (auto* err = std::get_if<run::replay::ReplayError>(&read)) {
        std::cerr << "replay: " << file << ": " << err->message << '\n';
        return kUnreadable;
    }
    // Logs go to stderr because stdout carries the JSON verdict.
    engine::log::setStderr(true);
    // A level chosen through the environment wins; Warn is only the default for this command.
    if (!std::getenv("AIRSTRAFE_LOG_LEVEL")) engine::log::setLevel(engine::log::Level::Warn);
    headless::VerifyOptions options;
    options.mapsDir = a.maps;
    options.maxFrames = a.maxFrames;
    options.maxCpuSeconds = a.maxCpuSeconds;
    if (!a.config.empty()) {
        std::ifstream in(a.config, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        // A file that did not open leaves in failed without end of file, which is the error caught
        // here. An empty file sets the failure on text instead, as nothing was inserted, so it
        // passes as an empty configuration.
        if (!in && !in.eof()) {
            std::cerr << "replay: --config: cannot read " << a.config << '\n';
            return kUnreadable;
        }
        // Set together with configText and only when --config is given, so a plain verify leaves
        // the verifier's own defaults in place.
        options.offline = true;
        options.configText = text.str();
    }
    const headless::Verdict v = headless::verifyReplay(std::get<run::replay::Replay>(read), options);
    std::cout << headless::toJson(v).dump() << std::endl;
    return v.proven() ? kProven : kNotProven;
}

// Opens a session, applies the replay's settings and ticks the viewer until the window is asked to
// close. Returns 0 then, 1 when the session or a tick fails, 2 for an unusable file and
// kExitNoWindow on a RenderError.
int play(const std::string& file, const render::WindowConfig& config) {
    auto read = run::replay::readReplayFile(file);
    if (auto* err = std::get_if<run::replay::ReplayError>(&read)) {
        std::cerr << "replay: " << file << ": " << err->message << '\n';
        return kUnreadable;
    }
    // Refers into read, which therefore has to stay alive and unchanged for as long as the viewer
    // runs.
    const run::replay::Replay& replay = std::get<run::replay::Replay>(read);
    const auto mode = app::parsePlayMode(replay.mode);
    if (!mode) {
        std::cerr << "replay: " << file << ": unknown mode \"" << replay.mode << "\"\n";
        return kUnreadable;
    }
    engine::log::setStderr(true);
    app::SessionOptions so;
    // A store file in the temporary folder, separate from the player's own, since the replay's
    // movement settings are stored below.
    so.storePath = (std::filesystem::temp_directory_path() / "airstrafe-replay-play.sqlite").string();
    so.scriptedInput = false;
    so.signInTimeoutSeconds = 0.0;
    app::ClientSession session(so);
    std::string error;
    if (!session.open(error)) {
        std::cerr << "replay: " << error << '\n';
        return kNotProven;
    }
    // Comes after the session has opened and before the viewer is built, so the recorded settings
    // are in place when the re-simulation starts.
    run::replay::storeMovementSettings(replay.settings);
    engine::Engine& e = session.engine();
    try {
        // Client and viewer are declared inside the try block, so they are destroyed, viewer
        // first, before the session and engine they refer to.
        render::DesktopClient client(e, config);
        // The run is driven by its recorded input, so the window's keys and mouse must not reach
        // the game.
        client.setFeedsGameInput(false);
        // The controller sits on the camera's parent object. A camera without a parent, or whose
        // parent has no BHopController, gets the default field of view.
        client.setFieldOfView([](const engine::GameObject& camera) {
            const auto* c = camera.parent() ? camera.parent()->getComponent<BHopController>() : nullptr;
            return c ? c->fieldOfView : render::kDefaultFieldOfView;
        });
        // Keeps working on the session, client and replay declared above; error is filled by tick
        // when it returns false.
        app::ReplayViewer viewer(session, client, replay, *mode);
        while (!client.quitRequested())
            if (!viewer.tick(error)) {
                std::cerr << "replay: " << error << '\n';
                return kNotProven;
            }
    } catch (const render::RenderError& err) {
        std::cerr << "replay: " << err.what() << '\n';
        return render::kExitNoWindow;
    }
    return kProven;
}

// The best run's splits, as the statistics panel lists them.
int splits(const std::string& map, const std::string& mode) {
    // Both name a file in the data folder: only known names.
    if (!scenes::isMapName(map) || !app::parsePlayMode(mode)) {
        std::cerr << "replay: unknown map or mode (airstrafe maps lists the maps; modes: classic, speedrun, surf)\n";
        return kUnreadable;
    }
    const run::replay::BestReplays kept;
    const std::optional<run::replay::Replay> best = kept.load(map, mode);
    if (!best) {
        std::cerr << "replay: no best run kept for " << map << " (" << mode << ")\n";
        return kNotProven;
    }
    const std::string base = kept.pathOf(map, mode);
    // Cuts the last five characters off the replay's path, the length of ".asrp", and adds the
    // segments ending: "x.asrp" becomes "x.segments.json". A replay ending of another length would
    // need a different number here.
    const auto segments = run::replay::loadSegments(base.substr(0, base.size() - 5) + ".segments.json");
    nlohmann::json rows = nlohmann::json::array();
    // Each row pairs the best run's split with the segment times loaded above; the field called
    // best is printed as "best_segment".
    for (const run::replay::SplitRow& r : run::replay::splitRows(best->result, segments))
        rows.push_back({{"label", r.label}, {"time", r.time}, {"segment", r.segment}, {"best_segment", r.best}});
    std::cout << nlohmann::json{{"map", map}, {"mode", mode}, {"splits", rows}}.dump() << std::endl;
    return kProven;
}

app::CommandRegistrar registrar{"replay", [](CLI::App& parent, int& exitCode) {
    CLI::App* sub = parent.add_subcommand("replay", "Recorded runs: verify them by re-simulation, watch them");
    sub->require_subcommand(1);
    auto file = std::make_shared<std::string>();
    auto va = std::make_shared<VerifyArgs>();
    CLI::App* v = sub->add_subcommand("verify", "Re-simulate a replay headless and check its finish");
    v->footer(kVerifyFooter);
    v->add_option("FILE", va->file, "Replay file (.asrp)")->required();
    v->add_option("--config", va->config,
                  "Configuration file to read the minimum time from; with it nothing is downloaded and no "
                  "backend starts (the game server's check)");
    v->add_option("--maps", va->maps, "Maps folder whose map the replay must match (default: the game's)");
    v->add_option("--max-frames", va->maxFrames, "Refuse replays with more frames (0: no cap)");
    v->add_option("--max-cpu", va->maxCpuSeconds, "Give up after this much CPU time, seconds (0: no cap)")
        ->check(CLI::Range(0.0, 86400.0));
    v->callback([va, &exitCode] { exitCode = verify(*va); });

    auto wa = std::make_shared<headless::WarmVerifierOptions>();
    CLI::App* w = sub->add_subcommand("verify-warm", "The game server's long-lived verifier: proves check folders read from stdin");
    w->footer(
        "Loads the game once, then for every line on stdin (an absolute path to a folder holding replay.asrp and\n"
        "configs.bcf) re-simulates that replay in a child forked for it, under the caps, and prints one JSON line:\n"
        "  {\"exit\": 0 proven | 1 not proven | 2 unreadable | -1 stopped, \"signal\", \"cpu_seconds\", \"verdict\", \"error\"}\n"
        "The first line it prints is {\"ready\": true}. Ends with stdin.");
    w->add_option("--maps", wa->mapsDir, "Maps folder whose map the replays must match (default: the game's)");
    w->add_option("--max-frames", wa->maxFrames, "Refuse replays with more frames (0: no cap)");
    w->add_option("--max-cpu", wa->cpuSeconds, "CPU seconds of one proof")->check(CLI::Range(0.1, 86400.0));
    w->add_option("--memory-mb", wa->memoryMb, "Address space of one proof in MB (0: no cap)")->check(CLI::Range(0, 1 << 20));
    w->add_option("--max-wall", wa->wallSeconds, "Wall-clock seconds of one proof")->check(CLI::Range(0.001, 86400.0));
    w->callback([wa, &exitCode] { exitCode = headless::runWarmVerifier(*wa, std::cin, std::cout); });
    addFetchCommand(*sub, exitCode);

    auto map = std::make_shared<std::string>();
    auto mode = std::make_shared<std::string>("classic");
    CLI::App* sp = sub->add_subcommand("splits", "The splits of your best run on a map (the statistics panel's rows)");
    sp->add_option("--map", *map, "Scene name of the map")->required();
    sp->add_option("--mode", *mode, "classic | speedrun | surf")->capture_default_str();
    sp->callback([map, mode, &exitCode] { exitCode = splits(*map, *mode); });

    auto config = std::make_shared<render::WindowConfig>();
    CLI::App* p = sub->add_subcommand("play", "Watch a replay in the window (pause, speed x0.25 to x4, restart)");
    p->footer("The run is re-simulated from its recorded input, so it shows exactly what was played. The buttons at\n"
              "the bottom pause and resume it (P or Space too), set the speed and start it again; paused, the\n"
              "picture and the run's clock stand still and go on from there. At its end it starts again by itself.\n"
              "Exit codes: 0 window closed, 1 could not start, 2 not a replay, 3 no window could be opened.");
    p->add_option("FILE", *file, "Replay file (.asrp)")->required();
    p->add_option("--width", config->width, "Window width in pixels")->check(CLI::Range(160, 16384));
    p->add_option("--height", config->height, "Window height in pixels")->check(CLI::Range(90, 16384));
    p->callback([file, config, &exitCode] { exitCode = play(*file, *config); });
}};

}  // namespace
