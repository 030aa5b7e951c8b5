// airstrafe leaderboard show|submit: the operator's and tester's view of the
// game-services provider the game uses, with the same settings (the built-in
// server when none is configured) and the store's account (the device
// credential beside the preference store).
//
//   show   --map NAME [--mode classic|speedrun] [--store PATH]
//          prints {"board": id, "scores": [{"rank", "name", "score_ms"}...],
//          "own": {"rank", "name", "score_ms"} | null}
//   submit --map NAME [--mode classic|speedrun] [--ms N] [--replay FILE] [--store PATH]
//          reports a score with the replay of its run (the score defaults to
//          the replay's finish) and waits for the server's verdict; prints
//          {"board", "score_ms", "status": "accepted" | "refused", "reason",
//          "own"}; exit 0 when the server took it, 1 (and one line on
//          stderr) when it refused it or could not be reached.
// A map without leaderboards or an unknown mode exits 2.
#include "app/ClientSession.h"
#include "app/CommandRegistry.h"
#include "core/MapCatalogue.h"
#include "platform/engine/Log.h"
#include "platform/engine/PumpUntil.h"
#include "platform/services/OnlineGameServices.h"
#include "run/RunTexts.h"
#include "run/replay/ReplayCodec.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <iostream>
#include <memory>

namespace {

using nlohmann::json;

constexpr int kRefused = 1;
constexpr int kUsage = 2;
constexpr double kAnswerSeconds = 20.0;
constexpr double kVerdictSeconds = 200.0;  // beyond the provider's own wait for a verdict

struct LeaderboardArgs {
    std::string map;
    std::string mode = "classic";
    std::string store;
    long long ms = 0;
    std::string replay;  // replay file sent with the score
};

json rowJson(const services::ScoreRow& row) {
    return {{"rank", row.rank}, {"name", row.name}, {"score_ms", row.scoreMs}};
}

int fail(int code, const std::string& message) {
    std::cerr << "leaderboard: " << message << std::endl;
    return code;
}

// Everything both sub-commands need, signed in; `run` does the rest.
int withProvider(
    const LeaderboardArgs& a,
    const std::function<int(engine::Engine&, services::OnlineGameServices&, const std::string& board)>& run) {
    engine::log::setStderr(false);  // stdout is JSON; one clear line on stderr on failure
    std::string board;
    if (a.mode == "classic")
        board = core::get_MapID(a.map);
    else if (a.mode == "speedrun")
        board = core::get_MapIDSpeed(a.map);
    else
        return fail(kUsage, "--mode must be classic or speedrun");
    if (!core::findMap(a.map))
        return fail(kUsage, "unknown map \"" + a.map + "\" (airstrafe maps lists them)");
    if (board.empty()) return fail(kUsage, "the map \"" + a.map + "\" has no leaderboards");

    app::ServicesSession session({.account = true, .storePath = a.store});
    std::string error;
    if (!session.open(error) || !session.signIn(kAnswerSeconds, error)) return fail(kRefused, error);
    return run(session.engine(), session.gameServices(), board);
}

int show(const LeaderboardArgs& a) {
    return withProvider(a, [](engine::Engine& e, services::OnlineGameServices& provider,
                              const std::string& board) {
        bool answered = false;
        services::ScoresResult result;
        provider.loadScores(board, services::ScoreQuery{services::kLeaderboardScreenRows},
                            [&](const services::ScoresResult& r) {
                                result = r;
                                answered = true;
                            });
        if (!engine::pumpUntil(e, [&] { return answered; }, kAnswerSeconds))
            return fail(kRefused, "no answer for board " + board);
        if (!result.valid) return fail(kRefused, "the board " + board + " could not be loaded");
        json scores = json::array();
        for (const auto& row : result.rows) scores.push_back(rowJson(row));
        json out{
            {"board", board}, {"scores", scores}, {"own", result.own ? rowJson(*result.own) : json(nullptr)}};
        std::cout << out.dump(-1, ' ', false, json::error_handler_t::replace) << std::endl;
        return 0;
    });
}

int submit(LeaderboardArgs a) {
    std::optional<std::string> replay;
    if (!a.replay.empty()) {
        std::ifstream in(a.replay, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        if (!in && !in.eof()) return fail(kUsage, "--replay: cannot read " + a.replay);
        auto decoded = run::replay::decodeReplay(bytes.str());
        if (auto* err = std::get_if<run::replay::ReplayError>(&decoded))
            return fail(kUsage, "--replay: " + a.replay + ": " + err->message);
        if (a.ms == 0) a.ms = run::scoreMillis(std::get<run::replay::Replay>(decoded).result.time);
        replay = bytes.str();
    }
    if (a.ms < 1) return fail(kUsage, "--ms or --replay is needed: the score to report");
    return withProvider(a, [&a, &replay](engine::Engine& e, services::OnlineGameServices& provider,
                                         const std::string& board) {
        bool answered = false;
        services::SubmitResult result;
        provider.submitScore(board, a.ms, replay, [&](const services::SubmitResult& r) {
            result = r;
            answered = true;
        });
        // The verdict on a replay can wait for the server's queue: a longer wait.
        if (!engine::pumpUntil(e, [&] { return answered; }, kVerdictSeconds))
            return fail(kRefused, "no answer for board " + board);
        json out{{"board", board},
                 {"score_ms", a.ms},
                 {"status", result.accepted ? "accepted" : "refused"},
                 {"reason", result.accepted ? json(nullptr) : json(result.message)},
                 {"own", result.own ? rowJson(*result.own) : json(nullptr)}};
        std::cout << out.dump(-1, ' ', false, json::error_handler_t::replace) << std::endl;
        if (!result.accepted) return fail(kRefused, "refused: " + result.message + " (" + result.code + ")");
        return 0;
    });
}

void addCommon(CLI::App* sub, LeaderboardArgs& a) {
    sub->add_option("--map", a.map, "Scene name of the map (airstrafe maps lists them)")->required();
    sub->add_option("--mode", a.mode, "classic | speedrun")->capture_default_str();
    sub->add_option("--store", a.store,
                    "Preference store file whose folder holds the account's device credential "
                    "(default: $AIRSTRAFE_PREFS, then the data folder)");
}

const app::CommandRegistrar registrar("leaderboard", [](CLI::App& parent, int& exitCode) {
    CLI::App* cmd = parent.add_subcommand("leaderboard", "Read and write the leaderboards as the game does");
    cmd->require_subcommand(1);
    auto args = std::make_shared<LeaderboardArgs>();

    CLI::App* showCmd = cmd->add_subcommand("show", "Print a board's top 10 and your own row as JSON");
    addCommon(showCmd, *args);
    showCmd->callback([args, &exitCode] { exitCode = show(*args); });

    CLI::App* submitCmd = cmd->add_subcommand("submit", "Report a score in milliseconds to a board");
    addCommon(submitCmd, *args);
    submitCmd->add_option("--ms", args->ms, "The score, milliseconds (default: the replay's finish)")
        ->check(CLI::Range(1LL, 86400000LL));
    submitCmd->add_option("--replay", args->replay,
                          "Replay file (.asrp) of the run, which the server re-simulates before it takes the score");
    submitCmd->callback([args, &exitCode] { exitCode = submit(*args); });
    submitCmd->footer("Exit codes: 0 the server took the score, 1 it refused it (reason on stdout and stderr) or\n"
                      "could not be reached, 2 bad arguments or an unreadable replay.");
});

}  // namespace
