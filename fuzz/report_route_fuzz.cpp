// Any bytes as the replay of a score report, through the real route: a
// signed-in player's POST /games/scores on the server's own router and
// modules (proofs required, a board entry with a proven replay to hold
// reports against). Every answer is one of the route's statuses with a JSON
// body, and the most heap a report holds at once stays within a few times
// its replay: nothing in the route decodes more than it was sent.
#include "core/MapCatalogue.h"
#include "fuzz/PeakHeap.h"
#include "platform/engine/Log.h"
#include "platform/prefs/IntArrayText.h"
#include "run/replay/ReplayCodec.h"
#include "server/HttpRouter.h"
#include "server/HttpServer.h"
#include "server/ServerModules.h"
#include "server/Storage.h"

#include <nlohmann/json.hpp>

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// A board entry of another player with a proven replay whose path reports
// are held against: a straight run of 4 s.
std::string entryReplay() {
    run::replay::Replay r;
    r.map = "bhop_first";
    r.mode = "classic";
    r.mapChecksum = std::string(64, 'a');
    run::replay::ReplayFrame f;
    f.seconds = 1.0 / 60.0;
    for (int i = 0; i < 240; ++i) r.frames.push_back(f);
    r.result.finished = r.result.valid = true;
    r.result.time = 26.0f;
    for (int i = 0; i < 40; ++i) r.result.track.push_back({0.1f * i, {0.0f, 1.0f, 0.5f * i}, 0.0f});
    return prefs::base64Encode(run::replay::encodeReplay(r));
}

struct Backend {
    std::filesystem::path data;
    server::ServerModules modules;
    std::string token, player, board = core::get_MapID("bhop_first");

    Backend() {
        engine::log::setLevel(engine::log::Level::Off);
        char folder[] = "/tmp/airstrafe-report-fuzz-XXXXXX";
        if (!::mkdtemp(folder)) std::abort();
        data = folder;
        server::ServerOptions options;
        options.dataDir = data.string();
        options.port = 0;
        options.modules.scoreProofs = "required";  // no verifier: every proof is refused at once
        options.limits.ioThreads = 1;
        options.limits.workerThreads = 1;
        std::string error;
        if (!modules.start(options, error)) std::abort();
    }
    ~Backend() {
        modules.stop();
        std::error_code ec;
        std::filesystem::remove_all(data, ec);
    }
};

Backend& backend() {
    static Backend b;
    return b;
}

nlohmann::json dispatch(server::HttpRequest& req, int& status) {
    server::HttpResponse res;
    req.remoteAddr = "127.0.0.1";
    backend().modules.http()->routes().dispatch(req, res);
    status = res.status;
    return nlohmann::json::parse(res.bodyView(), nullptr, false);
}

void signIn(Backend& b) {
    server::HttpRequest req;
    req.method = "POST";
    req.path = "/games/signin";
    req.params = {{"device_id", std::string(32, 'a')}, {"device_secret", std::string(64, 'a')}};
    int status = 0;
    const nlohmann::json j = dispatch(req, status);
    if (status != 200) std::abort();
    b.token = j["token"];
    b.player = j["player_id"];
    server::Storage& s = *b.modules.storage();
    const std::string other(32, 'b');
    s.execute("INSERT INTO games_accounts (id, name, created_at) VALUES (?, 'rank one', 0)", {other});
    s.execute("INSERT INTO games_scores (board, account_id, score_ms, achieved_at) VALUES (?, ?, 26000, 0)",
              {b.board, other});
    s.execute("INSERT INTO games_replays (board, account_id, score_ms, replay) VALUES (?, ?, 26000, ?)",
              {b.board, other, entryReplay()});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Backend& b = backend();
    if (b.token.empty()) signIn(b);
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    // The score the replay claims, so reports get past that check.
    std::int64_t score = 30000;
    auto decoded = run::replay::decodeReplay(bytes);
    if (auto* r = std::get_if<run::replay::Replay>(&decoded))
        if (std::isfinite(r->result.time) && r->result.time > 0.0f && r->result.time < 86400.0f)
            score = static_cast<std::int64_t>(std::trunc(r->result.time * 1000.0f));
    decoded = run::replay::ReplayError{};

    server::HttpRequest req;
    req.method = "POST";
    req.path = "/games/scores";
    req.headers.push_back({"Authorization", "Bearer " + b.token});
    req.params = {{"board", b.board},
                  {"score_ms", std::to_string(score)},
                  {"player_id", b.player},
                  {"replay", prefs::base64Encode(bytes)}};
    int status = 0;
    nlohmann::json answer;
    const std::size_t held = fuzzing::peakHeldBy([&] { answer = dispatch(req, status); });
    if (status != 202 && status != 400 && status != 413 && status != 422 && status != 429 && status != 503) {
        std::fprintf(stderr, "report answered %d\n", status);
        std::abort();
    }
    if (!answer.is_object()) std::abort();
    if (std::getenv("REPORT_FUZZ_SHOW")) std::fprintf(stderr, "%d %s\n", status, answer.dump().c_str());
    if (held > 8 * size + 1024 * 1024) {
        std::fprintf(stderr, "a report of a %zu-byte replay held %zu bytes at once\n", size, held);
        std::abort();
    }
    return 0;
}
