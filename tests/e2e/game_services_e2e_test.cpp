// The game services end to end: the real airstrafe-server program on a
// loopback port, the real airstrafe client signing in with its data folder's
// device credential, the bot finishing a map, and the score on the board.
// A second store in the same data folder is the same account and pulls the
// record back through synchronisation; refused scores change nothing.
#include "core/MapCatalogue.h"
#include "core/Settings.h"
#include "frontend/Sunchronization.h"
#include "platform/engine/Engine.h"
#include "platform/engine/PumpUntil.h"
#include "platform/http/HttpClient.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/services/DeviceCredential.h"
#include "platform/services/OnlineGameServices.h"
#include "platform/services/Services.h"
#include "tests/common/ServerProcess.h"
#include "tests/common/TempDir.h"
#include "tests/e2e/PlayProgram.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <sys/wait.h>
#include <unistd.h>
#include <csignal>
#include <cstdio>

#include <chrono>
#include <cmath>
#include <thread>

namespace {

using nlohmann::json;

// airstrafe-server with stdout on a pipe, killed at the end.
struct ServerProcess : testutil::ServerProcess {
    // Port 0 lets the system pick a free port, so the tests have to take the address from url().
    // The game client itself is passed as the verifier that re-simulates submitted replays.
    explicit ServerProcess(const std::string& dataDir)
        : testutil::ServerProcess(AIRSTRAFE_SERVER_PROGRAM,
                                  {"--data", dataDir, "--http", "127.0.0.1:0", "--verifier", AIRSTRAFE_PROGRAM}) {}
};

using ProgramRun = testutil::ProgramOutput;

// `airstrafe ARGS...` pointed at the server through the environment, as an
// operator's player would configure it.
ProgramRun airstrafe(const e2e::Workspace& ws, const std::string& serverUrl,
                     const std::vector<std::string>& args) {
    return e2e::runPointedAt(ws, serverUrl, args);
}

// Starts a whole client process for each call. The check is an EXPECT because ASSERT needs a
// function returning void, and the parse is the non-throwing form, so bad output comes back as a
// discarded value.
json board(const e2e::Workspace& ws, const std::string& url, const std::string& store) {
    ProgramRun r = airstrafe(ws, url, {"leaderboard", "show", "--map", "bhop_first", "--store", store});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return json::parse(r.out, nullptr, false);
}

TEST(GameServicesEndToEnd, TheBotsFinishIsOnTheBoardAndComesBackToASecondStore) {
    e2e::Workspace ws;
    testutil::TempDir serverData;
    ServerProcess server(serverData.path().string());
    ASSERT_FALSE(server.url().empty()) << "the server did not start";
    const std::string dataFolder = ws.file("player");
    const std::string store = dataFolder + "/prefs.sqlite";

    // The bot plays signed in, so its finish goes to the board.
    ProgramRun play =
        airstrafe(ws, server.url(), {"play", "--headless", "--bot", "--map", "bhop_first", "--store", store});
    ASSERT_EQ(play.exitCode, 0) << play.err;
    const json summary = json::parse(play.out);
    ASSERT_TRUE(summary["finished"].get<bool>() && summary["valid"].get<bool>()) << summary.dump();
    const double time = summary["time"].get<double>();
    const int minSeconds = static_cast<int>(summary["min_time"].get<double>());

    // The score reaches the board once the server has re-simulated its replay.
    json shown = board(ws, server.url(), store);
    for (int i = 0; i < 120 && shown["scores"].empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        shown = board(ws, server.url(), store);
    }
    ASSERT_EQ(shown["scores"].size(), 1u) << shown.dump();
    const std::int64_t scoreMs = shown["scores"][0]["score_ms"];
    EXPECT_NEAR(static_cast<double>(scoreMs), time * 1000.0, 1.0);
    EXPECT_EQ(shown["scores"][0]["rank"], 1);
    EXPECT_EQ(shown["own"]["score_ms"], scoreMs);
    EXPECT_EQ(shown["board"], core::settings().leaderboards.at("bhop_first").classic);

    // Refused: under the minimum, through the real provider...
    ProgramRun low = airstrafe(ws, server.url(),
                               {"leaderboard", "submit", "--map", "bhop_first", "--ms",
                                std::to_string(minSeconds * 1000 - 1), "--store", store});
    EXPECT_EQ(low.exitCode, 1);
    EXPECT_NE(low.err.find("minimum time"), std::string::npos) << low.err;
    EXPECT_EQ(std::count(low.err.begin(), low.err.end(), '\n'), 1) << low.err;
    // ...and with another account's token, by hand.
    std::string error;
    auto credential = services::loadOrCreateDeviceCredential(dataFolder, error);
    ASSERT_TRUE(credential) << error;
    httplib::Client raw(server.url());
    auto mine = raw.Post("/games/signin", httplib::Params{{"device_id", credential->deviceId},
                                                          {"device_secret", credential->secret}});
    auto other = raw.Post("/games/signin", httplib::Params{{"device_id", std::string(32, '7')},
                                                           {"device_secret", std::string(64, '7')}});
    ASSERT_TRUE(mine && other && mine->status == 200 && other->status == 200);
    const std::string myId = json::parse(mine->body)["player_id"];
    const std::string otherToken = json::parse(other->body)["token"];
    auto forged = raw.Post("/games/scores", {{"Authorization", "Bearer " + otherToken}},
                           httplib::Params{{"board", shown["board"].get<std::string>()},
                                           {"score_ms", std::to_string(minSeconds * 1000 + 1)},
                                           {"player_id", myId}});
    ASSERT_TRUE(forged);
    EXPECT_EQ(forged->status, 403);
    EXPECT_EQ(board(ws, server.url(), store), shown) << "the refused scores changed nothing";

    // A second store in the same folder: same account, and synchronisation
    // writes the board's time into its empty record.
    const std::string second = dataFolder + "/second.sqlite";
    ProgramRun secondShow =
        airstrafe(ws, server.url(), {"leaderboard", "show", "--map", "bhop_first", "--store", second});
    ASSERT_EQ(secondShow.exitCode, 0) << secondShow.err;
    EXPECT_EQ(json::parse(secondShow.out)["own"]["score_ms"], scoreMs);

    prefs::installStore(prefs::PreferenceStore::open(second));
    {
        engine::Engine e;
        http::Client client(e);
        auto previous = services::setGameServices(std::make_unique<services::OnlineGameServices>(
            services::OnlineGameServicesOptions{server.url() + "/games/", dataFolder, 10.0}));
        bool answered = false;
        services::gameServices().authenticate([&](bool ok) { answered = ok; });
        auto runUntil = [&](const std::function<bool()>& done) {
            return engine::pumpUntil(e, done, 60.0, {.pause = std::chrono::milliseconds(1)});
        };
        ASSERT_TRUE(runUntil([&] { return answered; }));

        // The menu's lists: classic boards of the 50 maps, then speed boards.
        engine::GameObject& holder = e.createObject("Synchronization");
        auto& sync = holder.addComponent<Sunchronization>();
        sync.SyncValueText = &e.createObject("SyncValue").addComponent<ui::Text>();
        bool refreshed = false;
        sync.UpdateStatRecords = [&] { refreshed = true; };
        for (bool speed : {false, true})
            for (const core::MapInfo& m : core::allMaps()) {
                if (!m.hasLeaderboards || m.buildPosition < core::kFirstMapPosition) continue;
                sync.mapids.push_back(speed ? core::get_MapIDSpeed(m.scene) : core::get_MapID(m.scene));
                sync.mapnames.push_back(std::string(m.scene) + (speed ? "_sp" : ""));
            }
        ASSERT_EQ(sync.mapids.size(), 100u);
        e.runFrame(1.0 / 60.0);
        sync.Sync();
        ASSERT_TRUE(runUntil([&] { return refreshed; }));
        EXPECT_EQ(sync.SyncValueText->text, "0%");
        services::setGameServices(std::move(previous));
        services::mainThread().clear();
    }
    prefs::installStore(prefs::PreferenceStore::open(""));
    auto reopened = prefs::PreferenceStore::open(second);
    EXPECT_FLOAT_EQ(reopened->getFloat("bhop_first"), static_cast<float>(scoreMs) / 1000.0f);
    EXPECT_FALSE(reopened->hasKey("tundra_bhop")) << "boards without the player's score write nothing";
}

// Arguments the command cannot use: exit 2 and one line, before any sign-in.
TEST(LeaderboardCommand, ArgumentsItCannotUseExitTwoWithOneLine) {
    e2e::Workspace ws;
    struct Case {
        std::vector<std::string> args;
        const char* mentions;
    } cases[] = {
        {{"show", "--map", "bhop_nowhere"}, "unknown map"},
        {{"show", "--map", "bhop_eazy"}, "no leaderboards"},
        {{"show", "--map", "bhop_first", "--mode", "surf"}, "--mode"},
        {{"submit", "--map", "bhop_first", "--mode", "race", "--ms", "30000"}, "--mode"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"leaderboard"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        // No server is started in this test, so the refusal has to come from checking the
        // arguments alone.
        ProgramRun r = airstrafe(ws, "http://127.0.0.1:9", args);
        EXPECT_EQ(r.exitCode, 2) << c.mentions;
        EXPECT_NE(r.err.find(c.mentions), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_TRUE(r.out.empty());
    }
    // Without a --store among the arguments, the data folder follows the XDG_DATA_HOME that
    // airstrafe() sets. A credential there would mean that the command had begun to sign in.
    EXPECT_FALSE(std::filesystem::exists(ws.file("xdg/airstrafe/device-credential.json")));
}

}  // namespace
