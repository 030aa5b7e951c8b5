// airstrafe replay fetch --map NAME [--mode classic|speedrun] [--rank N] --out FILE
// downloads the replay the server proved for the entry at rank N of the
// map's board (the settings' server, the built-in one when none is set),
// checks that it reads as a replay and writes it to FILE. Prints
// {"board", "rank", "name", "score_ms", "out", "bytes"}; exit 1 with one line
// on stderr when the board has no such entry or replay, 2 for bad arguments.
#include "app/commands/replay_fetch_command.h"

#include "app/ClientSession.h"
#include "core/MapCatalogue.h"
#include "platform/engine/Log.h"
#include "platform/engine/PumpUntil.h"
#include "platform/services/OnlineGameServices.h"
#include "run/replay/ReplayCodec.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>

namespace {

constexpr int kFailed = 1;
constexpr int kUsage = 2;
constexpr double kAnswerSeconds = 60.0;

struct FetchArgs {
    std::string map;
    std::string mode = "classic";
    int rank = 1;
    std::string out;
};

int fail(int code, const std::string& message) {
    std::cerr << "replay: " << message << std::endl;
    return code;
}

// Writes beside the target, then renames: a failed download never leaves half a file.
bool writeFile(const std::string& path, const std::string& bytes, std::string& error) {
    const std::string temp = path + ".part";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << bytes;
        if (!out.flush()) {
            error = "cannot write " + temp;
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(temp, path, ec);
    if (ec) {
        std::filesystem::remove(temp, ec);
        error = "cannot write " + path;
        return false;
    }
    return true;
}

int fetch(const FetchArgs& a) {
    engine::log::setStderr(false);  // stdout is JSON; one clear line on stderr on failure
    std::string board;
    if (!core::findMap(a.map)) return fail(kUsage, "unknown map \"" + a.map + "\" (airstrafe maps lists them)");
    if (a.mode == "classic")
        board = core::get_MapID(a.map);
    else if (a.mode == "speedrun")
        board = core::get_MapIDSpeed(a.map);
    else
        return fail(kUsage, "--mode must be classic or speedrun");
    if (board.empty()) return fail(kUsage, "the map \"" + a.map + "\" has no leaderboards");

    app::ServicesSession session;  // a board's replays are public: no account
    std::string error;
    if (!session.open(error)) return fail(kFailed, error);

    bool answered = false;
    services::OnlineGameServices::FetchedReplay got;
    session.gameServices().fetchReplay(board, a.rank, [&](const services::OnlineGameServices::FetchedReplay& r) {
        got = r;
        answered = true;
    });
    if (!engine::pumpUntil(session.engine(), [&] { return answered; }, kAnswerSeconds))
        return fail(kFailed, "no answer from " + session.gameServicesUrl());
    if (!got.ok) return fail(kFailed, got.message + " (" + got.code + ")");
    const auto decoded = run::replay::decodeReplay(got.replay);
    if (const auto* bad = std::get_if<run::replay::ReplayError>(&decoded))
        return fail(kFailed, "the server sent a replay that cannot be read: " + bad->message);
    if (!writeFile(a.out, got.replay, error)) return fail(kFailed, error);
    const nlohmann::json out{{"board", board}, {"rank", a.rank},  {"name", got.name},
                             {"score_ms", got.scoreMs}, {"out", a.out}, {"bytes", got.replay.size()}};
    std::cout << out.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << std::endl;
    return 0;
}

}  // namespace

void addFetchCommand(CLI::App& replay, int& exitCode) {
    auto args = std::make_shared<FetchArgs>();
    CLI::App* f = replay.add_subcommand("fetch", "Download the proven replay of a leaderboard entry");
    f->add_option("--map", args->map, "Scene name of the map")->required();
    f->add_option("--mode", args->mode, "classic | speedrun")->capture_default_str();
    f->add_option("--rank", args->rank, "Place on the board, 1 for the best")->check(CLI::Range(1, 100))->capture_default_str();
    f->add_option("--out", args->out, "Replay file to write")->required();
    f->footer("Prints {\"board\", \"rank\", \"name\", \"score_ms\", \"out\", \"bytes\"}. Exit codes: 0 written, 1 the\n"
              "board has no such entry or proven replay (one line on stderr), 2 bad arguments.");
    f->callback([args, &exitCode] { exitCode = fetch(*args); });
}
