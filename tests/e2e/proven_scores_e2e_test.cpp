// Proven scores end to end: the real server modules on loopback with score
// proofs required, the real `airstrafe` program recording a bot's run and
// reporting it, and the real verifier (`airstrafe replay verify`) as the
// server's child process. The board takes the run only with its own replay;
// the accepted replay downloads and verifies again.
#include "core/MapCatalogue.h"
#include "platform/prefs/IntArrayText.h"
#include "run/replay/ReplayCodec.h"
#include "server/games/GameServicesModule.h"
#include "server/games/ReplayProver.h"
#include "server/games/ScoreProofSettings.h"
#include "tests/common/FileText.h"
#include "tests/e2e/PlayProgram.h"
#include "tests/server/TestServer.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <csignal>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

namespace {

using nlohmann::json;

using testutil::readFile;

// One server and one recorded bot run of bhop_first for the whole suite:
// the run is the costly part.
class ProvenScores : public ::testing::Test {
protected:
    // The order matters: airstrafe() builds its command from the server's address and the
    // workspace paths, so both objects must exist before the bot plays. The verifier is the same
    // program that records the run, so recording and re-simulation use one build.
    static void SetUpTestSuite() {
        server::ModuleOptions proofs;
        proofs.scoreProofs = "required";
        proofs.verifierProgram = AIRSTRAFE_PROGRAM;
        server_ = new testutil::TestServer(proofs);
        ws_ = new e2e::Workspace;
        e2e::Result play = airstrafe({"play", "--headless", "--bot", "--map", "bhop_first", "--store", store(),
                                      "--record", ws_->file("run.asrp")});
        ASSERT_EQ(play.exitCode, 0) << play.out;
        auto read = run::replay::readReplayFile(ws_->file("run.asrp"));
        ASSERT_TRUE(std::holds_alternative<run::replay::Replay>(read));
        // This heap copy outlives the variant it came from and is shared by the tests; a test that
        // wants a changed replay copies it first.
        run_ = new run::replay::Replay(std::get<run::replay::Replay>(read));
    }
    // Objects go in the reverse order of their creation. If the setup stopped at an ASSERT, run_
    // is still null and deleting it does nothing.
    static void TearDownTestSuite() {
        delete run_;
        delete ws_;
        delete server_;
    }

    // The play, submit and show commands all name this one preference file, so they work on the
    // same player's data.
    static std::string store() { return ws_->file("player/prefs.sqlite"); }

    // `airstrafe ARGS...` pointed at the test's server, as a player would configure it.
    static e2e::Result airstrafe(const std::vector<std::string>& args) {
        return e2e::resultOf(e2e::runPointedAt(*ws_, server_->url(""), args));
    }

    // `leaderboard submit` of a replay file; the JSON it printed.
    static json submit(const std::string& map, const std::string& replayFile, e2e::Result* result = nullptr) {
        // The exit code and error lines are lost in the returned JSON, so a caller that checks
        // them passes `result`. Output that is not JSON gives a discarded value here instead of an
        // exception.
        e2e::Result r = airstrafe({"leaderboard", "submit", "--map", map, "--replay", replayFile, "--store", store()});
        if (result) *result = r;
        return json::parse(r.out, nullptr, false);
    }

    // The path comes back even when writing failed, since EXPECT does not leave the function.
    // Names share the workspace with the recording, so "run.asrp" must not be used here: it would
    // overwrite the run the other tests read.
    static std::string write(const std::string& name, const run::replay::Replay& replay) {
        std::string error;
        EXPECT_TRUE(run::replay::writeReplayFile(ws_->file(name), replay, error)) << error;
        return ws_->file(name);
    }

    static json signIn(httplib::Client& http, char digit) {
        auto r = http.Post("/games/signin", httplib::Params{{"device_id", std::string(32, digit)},
                                                            {"device_secret", std::string(64, digit)}});
        EXPECT_TRUE(r && r->status == 200);
        return json::parse(r ? r->body : "{}", nullptr, false);
    }

    // bhop_first's board once the suite's run (reported by its play) is on it.
    static json boardTop() {
        httplib::Client http(server_->url(""));
        json top;
        for (int i = 0; i < 120; ++i) {
            auto r = http.Get("/games/scores/top?board=" + core::get_MapID("bhop_first"));
            top = json::parse(r ? r->body : "{}", nullptr, false);
            if (top.is_object() && !top["scores"].empty()) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
        }
        return top;
    }

    static testutil::TestServer* server_;
    static e2e::Workspace* ws_;
    static run::replay::Replay* run_;
};

// The static members need these definitions outside the class; they stay null until SetUpTestSuite
// fills them.
testutil::TestServer* ProvenScores::server_ = nullptr;
e2e::Workspace* ProvenScores::ws_ = nullptr;
run::replay::Replay* ProvenScores::run_ = nullptr;

// The board must hold exactly one entry and nothing at rank 2. A later test reports the same run
// as another player on this server, so this test has to run before it.
TEST_F(ProvenScores, TheBotsRunIsTakenWithItsReplayWhichDownloadsAndVerifies) {
    // The play itself reported the finish with its replay; the board shows it once proven.
    json shown;
    // The proof is made in the background after the play has ended, so the board is polled: 120
    // rounds of 250 ms give it 30 s of waiting, plus the time of the commands. A reply without
    // "scores" counts as empty too, because operator[] adds a null there.
    for (int i = 0; i < 120; ++i) {
        shown = json::parse(airstrafe({"leaderboard", "show", "--map", "bhop_first", "--store", store()}).out, nullptr, false);
        if (!shown["scores"].empty()) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    ASSERT_EQ(shown["scores"].size(), 1u) << shown.dump();
    const std::int64_t scoreMs = shown["scores"][0]["score_ms"];

    // The same run through `leaderboard submit`: accepted again, no better.
    e2e::Result r;
    // The run is already on the board, so this equal score must still be accepted, with the same
    // milliseconds and the player still at rank 1.
    const json verdict = submit("bhop_first", ws_->file("run.asrp"), &r);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(verdict["status"], "accepted") << verdict.dump();
    EXPECT_TRUE(verdict["reason"].is_null());
    EXPECT_EQ(verdict["score_ms"], scoreMs);
    EXPECT_EQ(verdict["own"]["rank"], 1);

    const std::string fetched = ws_->file("fetched.asrp");
    r = airstrafe({"replay", "fetch", "--map", "bhop_first", "--rank", "1", "--out", fetched});
    ASSERT_EQ(r.exitCode, 0) << (r.errLines.empty() ? "" : r.errLines[0]);
    EXPECT_EQ(json::parse(r.out)["score_ms"], scoreMs);
    // The comparison is byte for byte: the server has to hand out the uploaded file itself, not a
    // replay encoded anew.
    EXPECT_EQ(readFile(fetched), readFile(ws_->file("run.asrp")));
    r = airstrafe({"replay", "verify", fetched});
    EXPECT_EQ(r.exitCode, 0) << r.out;

    // No entry at rank 2, and a board without entries: one line, exit 1.
    r = airstrafe({"replay", "fetch", "--map", "bhop_first", "--rank", "2", "--out", fetched + "2"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.errLines.size(), 1u);
    // A failed fetch must not leave an empty or partial file at the output path.
    EXPECT_FALSE(std::filesystem::exists(fetched + "2"));
    // Nothing of the checks stays in the data folder.
    EXPECT_TRUE(std::filesystem::is_empty(server_->dataDir() / "proofs"));
}

TEST_F(ProvenScores, ScoresTheirReplaysDoNotProveAreRefusedWithTheirReasons) {
    // One frame time changed: the recorded result stands, the re-simulation differs.
    run::replay::Replay tampered = *run_;
    tampered.frames.edit([](auto& frames) { frames[frames.size() / 2].seconds *= 1.5; });
    // The run recorded on bhop_first, claimed for another map.
    run::replay::Replay renamed = *run_;
    renamed.map = "tundra_bhop";

    struct Case {
        const char* what;
        std::string map;
        std::string file;
        const char* reason;  // in the printed reason
    } cases[] = {
        {"a tampered replay", "bhop_first", write("tampered.asrp", tampered), "time differs"},
        {"a replay of another map", "tundra_bhop", ws_->file("run.asrp"), "bhop_first"},
        {"a replay renamed to another map", "tundra_bhop", write("renamed.asrp", renamed), "map checksum differs"},
    };
    for (const Case& c : cases) {
        e2e::Result r;
        const json verdict = submit(c.map, c.file, &r);
        EXPECT_EQ(r.exitCode, 1) << c.what << ": " << r.out;
        EXPECT_EQ(verdict["status"], "refused") << c.what << ": " << r.out;
        EXPECT_NE(verdict.value("reason", "").find(c.reason), std::string::npos) << c.what << ": " << verdict.dump();
        EXPECT_EQ(r.errLines.size(), 1u) << c.what;
    }

    // A score without a replay.
    e2e::Result bare = airstrafe({"leaderboard", "submit", "--map", "tundra_bhop", "--ms", "30000", "--store", store()});
    EXPECT_EQ(bare.exitCode, 1);
    EXPECT_NE(bare.out.find("needs the replay"), std::string::npos) << bare.out;

    // Below the minimum time of the configuration the server serves now.
    const std::string before = readFile(server_->configFile().string());
    std::istringstream lines(before);
    std::string text, line;
    int afterClassic = -1;
    while (std::getline(lines, line)) {
        if (line.rfind("// classic", 0) == 0) afterClassic = 0;
        else if (afterClassic >= 0 && ++afterClassic == 2) line = "30" + line.substr(line.find(':'));  // bhop_first
        text += line + "\n";
    }
    server_->replaceConfig(text);
    e2e::Result low;
    const json verdict = submit("bhop_first", ws_->file("run.asrp"), &low);
    server_->replaceConfig(before);
    EXPECT_EQ(low.exitCode, 1);
    EXPECT_NE(verdict.value("reason", "").find("minimum time of 30000 ms"), std::string::npos) << low.out;

    // None of them reached a board.
    const json other = json::parse(airstrafe({"leaderboard", "show", "--map", "tundra_bhop", "--store", store()}).out);
    EXPECT_TRUE(other["scores"].empty()) << other.dump();
}

// Replays on a board are public: rank 1's replay reported by a fresh
// account proves nothing for it, and the board stays as it was. The player's
// own report of the same run again is harmless.
TEST_F(ProvenScores, AnotherPlayersReplayIsRefusedAndTheOwnReportAgainIsHarmless) {
    const json top = boardTop();
    ASSERT_EQ(top["scores"].size(), 1u) << top.dump();
    httplib::Client http(server_->url(""));
    const std::string board = core::get_MapID("bhop_first");
    auto fetched = http.Get("/games/scores/replay?board=" + board + "&rank=1");
    ASSERT_TRUE(fetched && fetched->status == 200);
    const std::string stolen = json::parse(fetched->body)["replay"];

    const json thief = signIn(http, 'f');
    auto post = http.Post(
        "/games/scores", {{"Authorization", "Bearer " + thief["token"].get<std::string>()}},
        httplib::Params{{"board", board},
                        {"score_ms", std::to_string(top["scores"][0]["score_ms"].get<std::int64_t>())},
                        {"player_id", thief["player_id"].get<std::string>()},
                        {"replay", stolen}});
    ASSERT_TRUE(post);
    EXPECT_EQ(post->status, 422) << post->body;
    const json refused = json::parse(post->body);
    EXPECT_EQ(refused["error"]["code"], "not_your_run");
    EXPECT_NE(
        refused["error"]["message"].get<std::string>().find(top["scores"][0]["name"].get<std::string>()),
        std::string::npos)
        << "the reason names whose run it is";
    EXPECT_EQ(boardTop()["scores"], top["scores"]) << "no tie, no second row";

    e2e::Result r;
    const json again = submit("bhop_first", ws_->file("run.asrp"), &r);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(again["status"], "accepted") << again.dump();
    EXPECT_EQ(again["own"]["rank"], 1);
    EXPECT_EQ(boardTop()["scores"], top["scores"]);
}

TEST_F(ProvenScores, AReportsVerdictIsOnlyForTheSessionThatMadeIt) {
    httplib::Client http(server_->url(""));
    // The suite's run reported by a new player: taken only once it is
    // nobody's board entry (as if that entry had been taken without a replay).
    boardTop();
    ASSERT_TRUE(server_->modules().storage()->execute("DELETE FROM games_replays", {}).ok);
    const json me = signIn(http, 'a'), other = signIn(http, 'b');
    const std::string board = core::get_MapID("bhop_first");
    auto post = http.Post("/games/scores", {{"Authorization", "Bearer " + me["token"].get<std::string>()}},
                          httplib::Params{{"board", board},
                                          {"score_ms", std::to_string(static_cast<std::int64_t>(std::trunc(run_->result.time * 1000.0f)))},
                                          {"player_id", me["player_id"].get<std::string>()},
                                          {"replay", prefs::base64Encode(readFile(ws_->file("run.asrp")))}});
    ASSERT_TRUE(post);
    ASSERT_EQ(post->status, 202) << post->body;
    const json pending = json::parse(post->body);
    EXPECT_EQ(pending["status"], "pending");
    const std::string path = "/games/scores/reports/" + pending["report"].get<std::string>();

    auto theirs = http.Get(path, {{"Authorization", "Bearer " + other["token"].get<std::string>()}});
    ASSERT_TRUE(theirs);
    EXPECT_EQ(theirs->status, 404);
    EXPECT_EQ(http.Get(path)->status, 401);
    json verdict;
    for (int i = 0; i < 240; ++i) {
        auto mine = http.Get(path, {{"Authorization", "Bearer " + me["token"].get<std::string>()}});
        ASSERT_TRUE(mine && mine->status == 200);
        verdict = json::parse(mine->body);
        if (verdict["status"] != "pending") break;
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    EXPECT_EQ(verdict["status"], "accepted") << verdict.dump();
    EXPECT_EQ(verdict["own"]["player_id"], me["player_id"]);

    // A report its server never judged (it stopped meanwhile) reads as expired.
    const std::string lost(32, 'e');
    ASSERT_TRUE(server_->modules().storage()->execute(
        "INSERT INTO games_reports (id, account_id, board, score_ms, status, reason, improved, created_at) "
        "VALUES (?, ?, ?, 30000, 'pending', NULL, 0, 1000)",
        {lost, me["player_id"].get<std::string>(), board}).ok);
    auto expired = http.Get("/games/scores/reports/" + lost, {{"Authorization", "Bearer " + me["token"].get<std::string>()}});
    ASSERT_TRUE(expired && expired->status == 200);
    EXPECT_EQ(json::parse(expired->body)["status"], "refused");
    EXPECT_EQ(json::parse(expired->body)["reason"].get<std::string>().rfind("expired", 0), 0u) << expired->body;
}

// A verdict request may wait for the proof: one request, answered as soon as
// the verifier is done rather than at the next poll; a wait never outlasts
// what it asked for, and a wait beyond the cap is refused.
TEST_F(ProvenScores, AVerdictRequestWaitsForItsProofAndIsAnsweredWhenItIsIn) {
    httplib::Client http(server_->url(""));
    http.set_read_timeout(15, 0);
    // The suite's run reported by a new player: taken only once it is nobody's board entry.
    boardTop();
    ASSERT_TRUE(server_->modules().storage()->execute("DELETE FROM games_replays", {}).ok);
    auto r = http.Post("/games/signin", httplib::Params{{"device_id", std::string(32, 'f')},
                                                        {"device_secret", std::string(64, 'f')}});
    ASSERT_TRUE(r && r->status == 200);
    const json me = json::parse(r->body);
    const httplib::Headers auth{{"Authorization", "Bearer " + me["token"].get<std::string>()}};
    auto post = http.Post("/games/scores", auth,
                          httplib::Params{{"board", core::get_MapID("bhop_first")},
                                          {"score_ms", std::to_string(static_cast<std::int64_t>(std::trunc(run_->result.time * 1000.0f)))},
                                          {"player_id", me["player_id"].get<std::string>()},
                                          {"replay", prefs::base64Encode(readFile(ws_->file("run.asrp")))}});
    ASSERT_TRUE(post && post->status == 202) << (post ? post->body : "");
    const std::string path = "/games/scores/reports/" + json::parse(post->body)["report"].get<std::string>();
    const auto asked = std::chrono::steady_clock::now();
    auto answered = http.Get(path + "?wait_ms=10000", auth);
    const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count();
    ASSERT_TRUE(answered && answered->status == 200);
    EXPECT_EQ(json::parse(answered->body)["status"], "accepted") << answered->body;
    EXPECT_LT(waited, 9.0);
    // Judged already: a wait returns at once.
    const auto again = std::chrono::steady_clock::now();
    EXPECT_EQ(json::parse(http.Get(path + "?wait_ms=10000", auth)->body)["status"], "accepted");
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - again).count(), 1.0);
    for (const char* bad : {"?wait_ms=10001", "?wait_ms=-1", "?wait_ms=soon"}) {
        auto refused = http.Get(path + bad, auth);
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->status, 400) << bad;
    }
}

// One player's runs waiting for their proof are capped, so one account
// cannot fill the verifiers' queue for everyone (a verifier that never
// answers keeps them waiting here).
TEST_F(ProvenScores, OnePlayerHasAtMostFourRunsWaitingForTheirProof) {
    const std::string sleepy = ws_->file("sleepy-verifier.sh");
    std::ofstream(sleepy) << "#!/bin/sh\nexec sleep 60\n";
    std::filesystem::permissions(sleepy, std::filesystem::perms::owner_all);
    server::ModuleOptions proofs;
    proofs.scoreProofs = "required";
    proofs.verifierProgram = sleepy;
    testutil::TestServer stalled(proofs);
    httplib::Client http(stalled.url(""));
    auto signIn = [&](char digit) {
        auto r = http.Post("/games/signin", httplib::Params{{"device_id", std::string(32, digit)},
                                                            {"device_secret", std::string(64, digit)}});
        EXPECT_TRUE(r && r->status == 200);
        return json::parse(r ? r->body : "{}", nullptr, false);
    };
    const std::string replay = prefs::base64Encode(readFile(ws_->file("run.asrp")));
    const std::string score = std::to_string(static_cast<std::int64_t>(std::trunc(run_->result.time * 1000.0f)));
    auto report = [&](const json& player, const std::string& bytes) {
        auto r =
            http.Post("/games/scores", {{"Authorization", "Bearer " + player["token"].get<std::string>()}},
                      httplib::Params{{"board", core::get_MapID("bhop_first")},
                                      {"score_ms", score},
                                      {"player_id", player["player_id"].get<std::string>()},
                                      {"replay", bytes}});
        return r ? r->status : -1;
    };
    const json greedy = signIn('c'), other = signIn('d');
    for (int i = 0; i < server::games::kMaxPendingReportsPerAccount; ++i)
        EXPECT_EQ(report(greedy, replay), 202) << i;
    EXPECT_EQ(report(greedy, replay), 429);
    EXPECT_EQ(report(greedy, "%%% not Base64, never decoded"), 429)
        << "the cap comes before the replay is read";
    EXPECT_EQ(report(other, replay), 202) << "another player still reports";
}

// Accounts are free, so per-player caps alone are no share: one address
// makes new accounts only so fast, and its runs waiting for their proof are
// capped whatever accounts it reports them from.
TEST_F(ProvenScores, OneAddressHasItsShareOfNewAccountsAndOfRunsWaiting) {
    const std::string sleepy = ws_->file("sleepy-verifier.sh");
    std::ofstream(sleepy) << "#!/bin/sh\nexec sleep 60\n";
    std::filesystem::permissions(sleepy, std::filesystem::perms::owner_all);
    server::ModuleOptions proofs;
    proofs.scoreProofs = "required";
    proofs.verifierProgram = sleepy;
    testutil::TestServer stalled(
        proofs,
        R"({"score_proofs": {"pending_per_address": 6}, "accounts": {"new_per_address": 3, "new_account_seconds": 3600}})");
    httplib::Client http(stalled.url(""));
    auto signInAs = [&](char digit) {
        return http.Post("/games/signin", httplib::Params{{"device_id", std::string(32, digit)},
                                                          {"device_secret", std::string(64, digit)}});
    };
    json players[3];
    for (int i = 0; i < 3; ++i) {
        auto r = signInAs(static_cast<char>('a' + i));
        ASSERT_TRUE(r && r->status == 200);
        players[i] = json::parse(r->body);
    }
    auto fourth = signInAs('d');
    ASSERT_TRUE(fourth);
    EXPECT_EQ(fourth->status, 429);
    EXPECT_EQ(json::parse(fourth->body)["error"]["code"], "too_many_accounts");
    ASSERT_TRUE(fourth->has_header("Retry-After"));
    EXPECT_GE(std::stoi(fourth->get_header_value("Retry-After")), 3000);
    auto again = signInAs('a');
    ASSERT_TRUE(again);
    EXPECT_EQ(again->status, 200) << "an account made before signs in whenever it likes";

    const std::string replay = prefs::base64Encode(readFile(ws_->file("run.asrp")));
    const std::string score =
        std::to_string(static_cast<std::int64_t>(std::trunc(run_->result.time * 1000.0f)));
    auto report = [&](const json& player) {
        auto r =
            http.Post("/games/scores", {{"Authorization", "Bearer " + player["token"].get<std::string>()}},
                      httplib::Params{{"board", core::get_MapID("bhop_first")},
                                      {"score_ms", score},
                                      {"player_id", player["player_id"].get<std::string>()},
                                      {"replay", replay}});
        return r ? std::pair(r->status, r->body) : std::pair(-1, std::string());
    };
    for (int i = 0; i < 4; ++i) EXPECT_EQ(report(players[0]).first, 202) << i;
    for (int i = 0; i < 2; ++i) EXPECT_EQ(report(players[1]).first, 202) << i;
    for (const json& p : {players[1], players[2]}) {
        const auto [status, body] = report(p);
        EXPECT_EQ(status, 429);
        EXPECT_NE(body.find("Runs from your address"), std::string::npos) << body;
    }
}

TEST(ScoreProofSettings, TheFileSetsEveryCapAndAWrongValueStopsTheServerWithItsName) {
    testutil::TempDir dir;
    const auto file = dir.path() / "server-settings.json";
    using server::games::ScoreProofSettings;
    // An unrelated section beside "score_proofs" is accepted, and "queue" is left out on purpose
    // of the last check: a key that is not given keeps its default.
    std::ofstream(file) << R"({"http": {}, "score_proofs": {"mode": "off", "workers": 6, "cpu_seconds": 2.5, "verifier": "/opt/v"}})";
    ScoreProofSettings read;
    std::string error;
    ASSERT_TRUE(server::games::loadScoreProofSettings(file, read, error)) << error;
    EXPECT_FALSE(read.required);
    EXPECT_EQ(read.workers, 6);
    EXPECT_EQ(read.cpuSeconds, 2.5);
    EXPECT_EQ(read.verifier, "/opt/v");
    EXPECT_EQ(read.queue, ScoreProofSettings{}.queue);

    // The cases cover an unknown mode, a count of zero, a fraction for a whole number, a misspelt
    // key, a wrong value type, a section that is no object, and text that is not JSON.
    for (const char* bad : {R"({"score_proofs": {"mode": "sometimes"}})", R"({"score_proofs": {"workers": 0}})",
                            R"({"score_proofs": {"queue": 1.5}})", R"({"score_proofs": {"wrokers": 2}})",
                            R"({"score_proofs": {"verifier": 3}})", R"({"score_proofs": []})", "not json"}) {
        std::ofstream(file) << bad;
        ScoreProofSettings kept;
        // Without clearing, the message of the previous case would satisfy the check for the file
        // name.
        error.clear();
        EXPECT_FALSE(server::games::loadScoreProofSettings(file, kept, error)) << bad;
        EXPECT_NE(error.find("server-settings.json"), std::string::npos) << error;
        EXPECT_TRUE(kept.required) << "a refused file changes nothing";
    }
}

// The worker pool alone, with stand-in verifiers: the caps hold and the
// temporary files go whatever the verifier does.
TEST(ReplayProver, VerifiersOverTheirTimeAreStoppedAndTheQueueIsBounded) {
    testutil::TempDir dir;
    auto script = [&](const std::string& name, const std::string& body) {
        const std::string path = dir.file(name);
        std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
        return path;
    };
    // The options are changed and reused for one prover after another; each prove() has returned
    // before the next change. Scripts and temporary files share one folder, which the last check
    // relies on.
    server::games::ProverOptions o;
    o.tempDir = dir.path();
    o.workers = 1;
    o.queue = 1;
    o.wallSeconds = 1.0;
    o.cpuSeconds = 1.0;
    o.memoryMb = 0;
    const server::games::ProofJob job{"id", "account", "replay bytes", "config"};

    o.program = script("slow.sh", "exec sleep 30");
    server::games::ReplayProver slow(o, nullptr);
    auto v = slow.prove(job);
    EXPECT_FALSE(v.proven);
    EXPECT_NE(v.reason.find("longer than 1 s"), std::string::npos) << v.reason;

    // A sleeping script uses almost no CPU time and meets the wall limit; this loop burns CPU and
    // meets the other one.
    o.program = script("busy.sh", "while :; do :; done");
    o.wallSeconds = 60.0;  // the CPU cap comes first, however loaded the machine
    server::games::ReplayProver busy(o, nullptr);
    v = busy.prove(job);
    EXPECT_NE(v.reason.find("CPU cap"), std::string::npos) << v.reason;

    // A JSON line with a null error and exit code 0 counts as proof. In the next case the error
    // text itself becomes the reason.
    o.program = script("proves.sh", "echo '{\"error\": null}'");
    v = server::games::ReplayProver(o, nullptr).prove(job);
    EXPECT_TRUE(v.proven) << v.reason;
    o.program = script("refuses.sh", "echo '{\"error\": \"time differs\"}'; exit 1");
    v = server::games::ReplayProver(o, nullptr).prove(job);
    EXPECT_EQ(v.reason, "time differs");

    // Without a free worker the queue holds one report; the next is turned away.
    o.workers = 0;
    {
        // With no worker nothing leaves the queue, so one job fills it. The inner scope destroys
        // the prover, with its job still waiting, before the folder is searched for leftovers.
        server::games::ReplayProver full(o, nullptr);
        EXPECT_TRUE(full.submit(job));
        EXPECT_FALSE(full.submit(job));
        EXPECT_EQ(full.waiting(), 1u);
    }
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        EXPECT_EQ(entry.path().extension(), ".sh") << entry.path() << " was left behind";
}

// The warm verifier (the game services' default): one long-lived process
// that forks a fresh child per proof. The same replay proves every time, a
// changed one is refused with its reason, a verifier killed from outside is
// started again for the next proof, the wall-clock cap stops a child, and
// no check folder stays behind.
TEST_F(ProvenScores, TheWarmVerifierProvesEachReplayInAFreshChildAndComesBackWhenKilled) {
    testutil::TempDir dir;
    server::games::ProverOptions o;
    o.program = AIRSTRAFE_PROGRAM;
    o.tempDir = dir.path();
    o.workers = 0;  // prove() on this thread only
    o.warm = true;
    const std::string config = readFile(server_->dataDir() / "configurations" / "configs.bcf");
    ASSERT_FALSE(config.empty());
    server::games::ProofJob job{"id", "account", readFile(ws_->file("run.asrp")), config};
    run::replay::Replay slower = *run_;
    slower.result.time += 0.25f;
    const server::games::ProofJob changed{"id2", "account", run::replay::encodeReplay(slower), config};

    // The warm verifiers this process started, by their command line, but
    // the suite's server's own.
    auto allWarm = [] {
        std::set<int> pids;
        for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
            std::istringstream kids(readFile(task.path() / "children"));
            for (int pid; kids >> pid;)
                if (readFile("/proc/" + std::to_string(pid) + "/cmdline").find("verify-warm") != std::string::npos)
                    pids.insert(pid);
        }
        return pids;
    };
    const std::set<int> servers = allWarm();
    auto warmVerifiers = [&] {
        std::vector<int> pids;
        for (int pid : allWarm())
            if (!servers.count(pid)) pids.push_back(pid);
        return pids;
    };
    {
        server::games::ReplayProver prover(o, nullptr);
        for (int i = 0; i < 3; ++i) {
            const auto v = prover.prove(job);
            EXPECT_TRUE(v.proven) << i << ": " << v.reason;
        }
        EXPECT_NE(prover.prove(changed).reason.find("time differs"), std::string::npos);
        const std::vector<int> running = warmVerifiers();
        ASSERT_EQ(running.size(), 1u) << "one warm verifier serves every proof";
        ::kill(running[0], SIGKILL);
        const auto v = prover.prove(job);
        EXPECT_TRUE(v.proven) << v.reason;
        ASSERT_EQ(warmVerifiers().size(), 1u);
        EXPECT_NE(warmVerifiers()[0], running[0]) << "a new one took its place";
    }
    EXPECT_TRUE(warmVerifiers().empty()) << "the prover's end stops its verifier";

    o.wallSeconds = 0.001;
    server::games::ReplayProver hurried(o, nullptr);
    const auto v = hurried.prove(job);
    EXPECT_FALSE(v.proven);
    EXPECT_NE(v.reason.find("longer than 0.001 s"), std::string::npos) << v.reason;
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

}  // namespace
