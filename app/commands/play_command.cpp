// airstrafe play: plays a map. Headless (--headless) it runs at a fixed
// 1/60 s frame time with the bot or scripted input on the strafe buttons and
// prints one JSON summary; otherwise it opens the game window, where the
// player steers, or the bot does while the window only draws.
#include "app/ClientSession.h"
#include "app/MenuRunRecorder.h"
#include "app/CommandRegistry.h"
#include "app/WindowDevices.h"
#include "app/headless/HeadlessRunner.h"
#include "app/headless/InputScript.h"
#include "app/headless/OnlineRole.h"
#include "app/headless/LiveBot.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/render/RunWindow.h"
#include "run/BHopController.h"
#include "run/replay/BestReplays.h"
#include "run/replay/RecordedRun.h"
#include "run/replay/ReplayCodec.h"
#include "scenes/MapNames.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>

namespace {

// Exit codes this command picks itself. The code runWindow returns is passed on by playInWindow as
// it is, so these must keep clear of its values.
constexpr int kUsage = 2;
constexpr int kFailed = 1;
constexpr int kNotSaved = 4;

struct PlayArgs {
    std::string map;
    std::string mode = "classic";
    bool headless = false;
    bool bot = false;
    std::string store;
    double maxSeconds = 300.0;
    std::string input;
    std::string record;  // replay file to write
    std::string ghost;   // replay whose ghost runs beside the player; empty: the best run
    render::WindowOptions window;  // screenshot, frame time, size
    // 0 means not given: frames count from 1, and runPlay refuses a screenshot with less than 1.
    int afterFrames = 0;
    std::string room = "bots";
    std::string password;
    std::string nickname;
    headless::OnlineActOptions acts;
};

constexpr char kFooter[] = R"(Headless runs print one JSON object on stdout:
  map, mode, finished, deaths, time (run clock at the finish), valid,
  min_time, record_before, record_after, bp_before, bp_after, rank_before,
  rank_after, leaderboard, simulated_seconds, restarts, saved, save_error
and a progress line on stderr every 5 simulated seconds, and at the end
one with the wall time the frames took. With --mode race,
host or viewer (headless) the run joins the configured room service and
frames keep pace with the clock; the summary adds room, role, nickname and,
for a racer, race: {races, won, winner, bp_won} (it stops 3 s after the
first race result), for a viewer watched: {nickname, speed, clock, screen:
{speed, clock}} of the host it watched (screen: what the viewer's texts
showed; null when none was found; it stops when the host leaves). A host
with --switch-at-checkpoint adds switches: [{to, at, checkpoint, clock}]
and resumed: {clock, position} (where its run went on); with --slash,
slashes: the presses of the slash control; a viewer with --next-target-every
adds next_presses and targets (the hosts it watched, in order), and
watched.view ("orbit" or "first person"). The first touch starts the
run. Without --bot the run follows --input (the sim command's event list,
frame 0 = the player's first frame) or waits untouched.
In the window the first click starts the run; A/D or the arrow keys hold
the strafe buttons, Escape is back, F12 saves a screenshot; a viewer
watches the next player with N or Tab and changes the view with V. With --bot the
bot steers and the window's mouse and keys leave the game alone.
Exit codes: 0 run done (window closed), 1 could not start or the
--screenshot file could not be written, 2 bad arguments or input file,
3 no window could be opened (no display), 4 the run's progress could not
be saved (full disk, read-only or broken store; the summary says why).)";

// Hands the code back so that a failed check can print its line and leave in one return statement.
int fail(int code, const std::string& line) {
    std::cerr << "play: " << line << '\n';
    return code;
}

// Keeps a better valid finish as the map's best replay; writes --record.
void keepReplay(const run::replay::Replay& replay, const std::string& recordPath) {
    // A --record file that cannot be written costs only a warning after this: the best-run offer
    // has been made and the exit code stays as it is.
    run::replay::BestReplays().offer(replay);
    std::string error;
    if (!recordPath.empty() && !run::replay::writeReplayFile(recordPath, replay, error))
        engine::log::warn("play: --record: " + error);
}

// Plays until the window closes, then saves. The order matters: the course is read before the
// session opens, the map is loaded before the bot is attached, and the recorder is armed before
// the first frame.
int playInWindow(const PlayArgs& a, app::PlayMode mode, app::ClientSession& session) {
    std::string error;
    std::optional<bot::CoursePath> course;
    // Loaded first so that a map without a usable course ends here, with no session or window
    // opened. Without --bot the course stays empty, and that is what later decides whether a bot
    // is made.
    if (a.bot && !(course = headless::loadCourse(a.map, error))) return fail(kUsage, error);
    if (!session.open(error)) return fail(kFailed, error);
    if (!session.loadMap(a.map, mode, error)) return fail(kUsage, error);
    std::optional<headless::LiveBot> bot;
    if (course) bot.emplace(session, std::move(*course));
    // The splits against the best run and its ghost (or --ghost's), as in
    // menu runs. A map the player goes on to (the menu, Next) records anew.
    run::replay::RecordedRunOptions recording;
    // Both paths may be empty: then no --record file is asked for, and the ghost is that of the
    // best run.
    recording.map = a.map;
    recording.mode = a.mode;
    recording.recordPath = a.record;
    recording.ghostPath = a.ghost;
    app::MenuRunRecorder runs(session.engine());
    runs.recordNextBuild(std::move(recording));

    render::WindowOptions window = a.window;
    // Copied only with a screenshot path; otherwise the window keeps its own default for
    // afterFrames.
    if (!window.screenshotPath.empty()) window.afterFrames = a.afterFrames;
    window.feedGameInput = !a.bot;
    // The field of view belongs to the controller on the camera's parent, not to the camera. A
    // camera without a parent, or whose parent has no BHopController, gets the default.
    window.fieldOfView = [](const engine::GameObject& camera) {
        const auto* controller = camera.parent() ? camera.parent()->getComponent<BHopController>() : nullptr;
        return controller ? controller->fieldOfView : render::kDefaultFieldOfView;
    };
    int code = 0;
    {
        app::WindowDevices devices(window);  // sound and rumble for as long as the window is open
        code = render::runWindow(session.engine(), window);
    }
    runs.stop();  // no finish: --record still gets what was played
    std::string saveError;
    // A window error outranks a failed save: code 0 becomes 4, while 3 stays 3. The save's message
    // is printed in both cases.
    if (!session.saveProgress(saveError)) return fail(code == 0 ? kNotSaved : code, saveError);
    return code;
}

int runPlay(const PlayArgs& a) {
    const auto online = headless::parseOnlineRole(a.mode);
    const auto mode = online ? std::optional(app::PlayMode::Classic) : app::parsePlayMode(a.mode);
    if (!mode)
        return fail(kUsage, "--mode: expected classic, speedrun, surf, race, host or viewer, not \"" + a.mode + "\"");
    if (online && !a.headless) return fail(kUsage, "--mode " + a.mode + " needs --headless");
    if (online && a.room.empty()) return fail(kUsage, "--room: a race title is needed");
    if (!scenes::isMapName(a.map)) return fail(kUsage, "--map: unknown map \"" + a.map + "\" (airstrafe maps lists them)");
    if (!a.headless && !a.input.empty()) return fail(kUsage, "--input needs --headless");
    if (a.headless && (!a.window.screenshotPath.empty() || a.window.fixedFrameSeconds > 0.0))
        return fail(kUsage, "--screenshot and --frame-time need the window (no --headless)");
    if (!a.window.screenshotPath.empty() && a.afterFrames < 1)
        return fail(kUsage, "--screenshot needs --after-frames N (1 or more)");
    if (a.bot && !a.input.empty()) return fail(kUsage, "--bot and --input exclude each other");

    headless::HeadlessOptions options;
    options.map = a.map;
    options.mode = *mode;
    options.bot = a.bot;
    options.maxSeconds = a.maxSeconds;
    options.progress = &std::cerr;
    if (online) options.online = headless::OnlineOptions{*online, a.room, a.password, a.nickname};
    if ((a.acts.switchAtCheckpoint > 0 || !a.acts.slashNick.empty()) && (!online || *online != headless::OnlineRole::Host))
        return fail(kUsage, "--switch-at-checkpoint and --slash need --mode host");
    if ((a.acts.nextTargetEvery > 0.0 || a.acts.changeView) && (!online || *online != headless::OnlineRole::Viewer))
        return fail(kUsage, "--next-target-every and --change-view need --mode viewer");
    options.acts = a.acts;
    if (!a.input.empty()) {
        std::ifstream file(a.input, std::ios::binary);
        if (!file) return fail(kUsage, "--input: cannot read " + a.input);
        const std::string text = run::sim::readScriptText(file);
        const int frames = static_cast<int>(a.maxSeconds / options.frameSeconds + 0.5);
        auto parsed = headless::parseInputScript(text, frames);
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
    // In the window the bot writes into scripted input too; the window's own
    // input would fight it.
    so.scriptedInput = a.headless || a.bot;
    app::ClientSession session(so);
    std::string error;
    if (!a.headless) return playInWindow(a, *mode, session);
    if (!session.open(error)) return fail(kFailed, error);
    headless::RunSummary summary;
    run::replay::Replay replay;
    options.record = &replay;
    if (!headless::playHeadless(session, options, summary, error)) return fail(kUsage, error);
    keepReplay(replay, a.record);
    summary.saved = session.saveProgress(summary.saveError);
    std::cout << headless::toJson(summary).dump() << std::endl;
    // A finish's score is proven by the server before it counts; with the
    // built-in backend that happens here, before the backend stops.
    session.close();
    char line[96];
    std::snprintf(line, sizeof line, "play: reports answered %.6f wall seconds after the run\n",
                  session.closeWaitSeconds());
    std::cerr << line;
    if (!summary.saved) return fail(kNotSaved, summary.saveError);
    return 0;
}

app::CommandRegistrar registrar{"play", [](CLI::App& parent, int& exitCode) {
    auto args = std::make_shared<PlayArgs>();
    CLI::App* sub = parent.add_subcommand("play", "Play a map: in the window, or headless with the bot or scripted input");
    sub->footer(kFooter);
    sub->add_option("--map", args->map, "Scene name of the map (airstrafe maps lists them)")->required();
    sub->add_option("--mode", args->mode, "classic | speedrun | surf, or online: race | host | viewer")
        ->capture_default_str();
    sub->add_option("--room", args->room, "Race title to create or join with --mode race (room \"test_\" + title)")
        ->capture_default_str();
    sub->add_option("--password", args->password, "Password of the race room (creating or joining)");
    sub->add_option("--nickname", args->nickname, "Nickname in the room (default: the signed-in name)");
    sub->add_option("--switch-at-checkpoint", args->acts.switchAtCheckpoint,
                    "Host: watch (change mode) on reaching this checkpoint, play on after --watch-seconds")
        ->check(CLI::Range(1, 1000));
    sub->add_option("--watch-seconds", args->acts.watchSeconds, "Seconds to watch before playing on again")
        ->check(CLI::Range(0.0, 3600.0))
        ->capture_default_str();
    sub->add_option("--slash", args->acts.slashNick, "Host: step up behind this player and slash it (3 tries, 1 s apart)");
    sub->add_option("--next-target-every", args->acts.nextTargetEvery,
                    "Viewer: press \"Next player\" every this many seconds while watching")
        ->check(CLI::Range(0.1, 3600.0));
    sub->add_flag("--change-view", args->acts.changeView, "Viewer: press \"Change view\" (first person) once watching");
    sub->add_flag("--headless", args->headless, "No window: fixed 1/60 s frames, JSON summary on stdout");
    sub->add_flag("--bot", args->bot, "The bot steers along the course's waypoints");
    sub->add_option("--store", args->store, "Preference store file (default: $AIRSTRAFE_PREFS, then the data folder)");
    sub->add_option("--max-seconds", args->maxSeconds, "Simulated seconds before a headless run gives up")
        ->check(CLI::Range(1.0 / 60.0, 86400.0))
        ->capture_default_str();
    sub->add_option("--record", args->record, "Write the run's replay to this file (airstrafe replay verify reads it)");
    sub->add_option("--ghost", args->ghost, "Race the ghost of this replay (default: your best run; stored showGhost 0 hides it)");
    sub->add_option("--input", args->input, "Scripted input (the sim command's events), headless without --bot");
    sub->add_option("--width", args->window.window.width, "Window width in pixels")
        ->check(CLI::Range(160, 16384))
        ->capture_default_str();
    sub->add_option("--height", args->window.window.height, "Window height in pixels")
        ->check(CLI::Range(90, 16384))
        ->capture_default_str();
    sub->add_flag("--fullscreen", args->window.window.fullscreen, "Start fullscreen (F11 toggles)");
    auto* shot = sub->add_option("--screenshot", args->window.screenshotPath,
                                 "Save a PNG of frame N (--after-frames) to this path and quit");
    sub->add_option("--after-frames", args->afterFrames, "Frame to save with --screenshot (1 = the first)")
        ->check(CLI::PositiveNumber)
        ->needs(shot);
    sub->add_option("--frame-time", args->window.fixedFrameSeconds,
                    "Feed each window frame this many seconds instead of the clock (reproducible shots)")
        ->check(CLI::Range(0.0, 1.0));
    sub->callback([args, &exitCode] { exitCode = runPlay(*args); });
}};

}  // namespace
