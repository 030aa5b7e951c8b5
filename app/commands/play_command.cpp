// airstrafe play: plays a map. Headless (--headless) it runs at a fixed
// 1/60 s frame time with the bot or scripted input on the strafe buttons and
// prints one JSON summary; otherwise it opens the game window.
#include "app/ClientSession.h"
#include "app/CommandRegistry.h"
#include "app/headless/HeadlessRunner.h"
#include "app/headless/InputScript.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/render/RunWindow.h"
#include "scenes/MapNames.h"

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>

namespace {

constexpr int kUsage = 2;
constexpr int kFailed = 1;

struct PlayArgs {
    std::string map;
    std::string mode = "classic";
    bool headless = false;
    bool bot = false;
    std::string store;
    double maxSeconds = 300.0;
    std::string input;
};

constexpr char kFooter[] = R"(Headless runs print one JSON object on stdout:
  map, mode, finished, deaths, time (run clock at the finish), valid,
  min_time, record_before, record_after, bp_before, bp_after, rank_before,
  rank_after, leaderboard, simulated_seconds, restarts
and a progress line on stderr every 5 simulated seconds. The first touch
starts the run. Without --bot the run follows --input (the sim command's
event list, frame 0 = the player's first frame) or waits untouched.
Exit codes: 0 run done, 1 could not start, 2 bad arguments or input file.)";

int fail(int code, const std::string& line) {
    std::cerr << "play: " << line << '\n';
    return code;
}

int runPlay(const PlayArgs& a) {
    const auto mode = app::parsePlayMode(a.mode);
    if (!mode) return fail(kUsage, "--mode: expected classic, speedrun or surf, not \"" + a.mode + "\"");
    if (!scenes::isMapName(a.map)) return fail(kUsage, "--map: unknown map \"" + a.map + "\" (airstrafe maps lists them)");
    if (!a.headless && (a.bot || !a.input.empty()))
        return fail(kUsage, "--bot and --input need --headless");
    if (a.bot && !a.input.empty()) return fail(kUsage, "--bot and --input exclude each other");

    headless::HeadlessOptions options;
    options.map = a.map;
    options.mode = *mode;
    options.bot = a.bot;
    options.maxSeconds = a.maxSeconds;
    options.progress = &std::cerr;
    if (!a.input.empty()) {
        std::ifstream file(a.input, std::ios::binary);
        if (!file) return fail(kUsage, "--input: cannot read " + a.input);
        std::stringstream text;
        text << file.rdbuf();
        const int frames = static_cast<int>(a.maxSeconds / options.frameSeconds + 0.5);
        auto parsed = headless::parseInputScript(text.str(), frames);
        if (auto* err = std::get_if<headless::InputScriptError>(&parsed))
            return fail(kUsage, "bad --input file " + a.input + ": " + err->message);
        options.script = std::move(std::get<std::vector<run::sim::SimEvent>>(parsed));
    }

    engine::log::setStderr(true);
    // Headless, stderr is for progress: only warnings and errors join it
    // unless AIRSTRAFE_LOG_LEVEL asks for more.
    if (a.headless && !std::getenv("AIRSTRAFE_LOG_LEVEL")) engine::log::setLevel(engine::log::Level::Warn);
    app::SessionOptions so;
    so.storePath = a.store;
    so.scriptedInput = a.headless;
    app::ClientSession session(so);
    std::string error;
    if (!session.open(error)) return fail(kFailed, error);

    if (!a.headless) {
        if (!session.loadMap(a.map, *mode, error)) return fail(kUsage, error);
        render::WindowOptions window;
        return render::runWindow(session.engine(), window);
    }
    headless::RunSummary summary;
    if (!headless::playHeadless(session, options, summary, error)) return fail(kUsage, error);
    std::cout << headless::toJson(summary).dump() << std::endl;
    return 0;
}

app::CommandRegistrar registrar{"play", [](CLI::App& parent, int& exitCode) {
    auto args = std::make_shared<PlayArgs>();
    CLI::App* sub = parent.add_subcommand("play", "Play a map: in the window, or headless with the bot or scripted input");
    sub->footer(kFooter);
    sub->add_option("--map", args->map, "Scene name of the map (airstrafe maps lists them)")->required();
    sub->add_option("--mode", args->mode, "classic | speedrun | surf")->capture_default_str();
    sub->add_flag("--headless", args->headless, "No window: fixed 1/60 s frames, JSON summary on stdout");
    sub->add_flag("--bot", args->bot, "The bot steers along the course's waypoints (headless)");
    sub->add_option("--store", args->store, "Preference store file (default: $AIRSTRAFE_PREFS, then the data folder)");
    sub->add_option("--max-seconds", args->maxSeconds, "Simulated seconds before a headless run gives up")
        ->check(CLI::Range(1.0 / 60.0, 86400.0))
        ->capture_default_str();
    sub->add_option("--input", args->input, "Scripted input (the sim command's events), headless without --bot");
    sub->callback([args, &exitCode] { exitCode = runPlay(*args); });
}};

}  // namespace
