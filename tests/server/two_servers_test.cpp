// Two airstrafe-server processes on one PostgreSQL database, as behind a
// load balancer: they serve one set of boards, and concurrent score reports
// to both never lose a player's best score.
#include "core/MapCatalogue.h"
#include "core/Settings.h"
#include "platform/prefs/IntArrayText.h"
#include "tests/common/PostgresCluster.h"
#include "tests/common/ServerProcess.h"
#include "tests/server/TestServer.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <iterator>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <thread>

namespace {

using nlohmann::json;
// The program as an operator runs it: the test reads every line itself.
struct ServerProcess : testutil::ServerProcess {
    explicit ServerProcess(std::vector<std::string> args, bool withStderr = false)
        : testutil::ServerProcess(AIRSTRAFE_SERVER_PROGRAM, std::move(args),
                                  testutil::ServerStart::linesForTheTest(withStderr)) {}
};

// A server on the shared database; port 0 when it did not start.
struct Backend {
    Backend(const std::filesystem::path& data, const std::string& database)
        // Bare scores: the best-score rule under concurrent reports is the point here.
        : Backend({"--data", data.string(), "--http", "127.0.0.1:0", "--db", database, "--score-proofs", "off"}) {}
    explicit Backend(std::vector<std::string> args) : process(std::move(args), true) {
        const std::string prefix = "airstrafe-server: listening on http://127.0.0.1:";
        for (std::string line; !(line = process.readLine()).empty();) {
            if (line.rfind(prefix, 0) == 0) {
                port = std::stoi(line.substr(prefix.size()));
                break;
            }
            if (line.rfind("airstrafe-server: proving", 0) == 0) break;  // --verifier-only: no port
            said += line;
        }
    }
    ServerProcess process;
    int port = 0;
    std::string said;  // what it wrote before it listened (all of it when it did not)
};

std::string hex(std::mt19937_64& rng, int digits) {
    std::string out;
    for (int i = 0; i < digits; ++i) out.push_back("0123456789abcdef"[rng() % 16]);
    return out;
}

class TwoServersOnePostgres : public ::testing::Test {
protected:
    void SetUp() override {
        if (!cluster_.available()) GTEST_SKIP() << "PostgreSQL skipped: " << cluster_.reason();
        ::setenv("AIRSTRAFE_LOG_LEVEL", "warn", 1);  // no line per request from the children
        database_ = cluster_.url("boards");
    }
    testutil::PostgresCluster cluster_;
    std::string database_;
    testutil::TempFolder dataA_, dataB_;
};

TEST_F(TwoServersOnePostgres, ConcurrentReportsToBothKeepEveryPlayersBestOnEveryBoard) {
    Backend a(dataA_.path(), database_);
    ASSERT_GT(a.port, 0) << a.said;
    // The operator's step: every server gets the first one's secrets.
    std::filesystem::copy_file(dataA_.path() / "secrets.json", dataB_.path() / "secrets.json");
    Backend b(dataB_.path(), database_);
    ASSERT_GT(b.port, 0) << b.said;
    const int ports[2] = {a.port, b.port};

    const std::vector<std::string> boards = {core::settings().leaderboards.at("bhop_first").classic,
                                             core::settings().leaderboards.at("tundra_bhop").classic};
    // Each player reports to both servers at once, so the two race on the
    // same rows: an update that read the old best and wrote over a better
    // one would show as a board row above the best the player sent.
    constexpr int kClients = 16, kReportsPerServer = 40;
    struct Client {
        std::string token, player;
        std::map<std::string, std::int64_t> best[2];  // per server: board -> best score sent
        int failures = 0;
    };
    std::vector<Client> clients(kClients);
    auto signIn = [&](Client& me, std::mt19937_64& rng, int server) {
        httplib::Client http("127.0.0.1", ports[server]);
        auto in = http.Post("/games/signin",
                            httplib::Params{{"device_id", hex(rng, 32)}, {"device_secret", hex(rng, 64)}});
        if (!in || in->status != 200) return false;
        const json answer = json::parse(in->body);
        me.token = answer["token"];
        me.player = answer["player_id"];
        return true;
    };
    auto report = [&](Client& me, int server, std::uint64_t seed) {
        std::mt19937_64 rng(seed);
        httplib::Client http("127.0.0.1", ports[server]);
        http.set_read_timeout(30, 0);
        for (int r = 0; r < kReportsPerServer; ++r) {
            // Both writers of a player walk the boards in step: they meet on the same row.
            const std::string& board = boards[static_cast<std::size_t>(r) % boards.size()];
            const std::int64_t score = 60000 + static_cast<std::int64_t>(rng() % 600000);
            auto res = http.Post("/games/scores", {{"Authorization", "Bearer " + me.token}},
                                 httplib::Params{{"board", board}, {"score_ms", std::to_string(score)},
                                                 {"player_id", me.player}});
            if (!res || res->status != 200) {
                ++me.failures;  // one writer per server and player: no race on the count
                continue;
            }
            auto& best = me.best[server][board];
            best = best == 0 ? score : std::min(best, score);
        }
    };
    std::vector<std::thread> threads;
    for (int c = 0; c < kClients; ++c) {
        threads.emplace_back([&, c] {
            Client& me = clients[static_cast<std::size_t>(c)];
            std::mt19937_64 rng(static_cast<std::uint64_t>(c) * 7919 + 1);
            // Signed in on one server, reporting to both: the session is the database's.
            if (!signIn(me, rng, c % 2)) {
                me.failures = 1000;
                return;
            }
            std::thread other([&] { report(me, 1, rng()); });
            report(me, 0, rng());
            other.join();
        });
    }
    for (auto& t : threads) t.join();
    for (const auto& c : clients) ASSERT_EQ(c.failures, 0);
    auto bestOf = [](const Client& c, const std::string& board) -> std::int64_t {
        std::int64_t best = 0;
        for (const auto& perServer : c.best)
            if (auto it = perServer.find(board); it != perServer.end())
                best = best == 0 ? it->second : std::min(best, it->second);
        return best;
    };

    // Each server's rank counts hold the other's reports once they are a
    // second old: the first request after that has them read again, and
    // the requests after that read see them.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    for (int port : ports) {
        httplib::Client server("127.0.0.1", port);
        for (const auto& board : boards) {
            std::vector<std::int64_t> expected;
            for (const auto& c : clients)
                if (const auto best = bestOf(c, board)) expected.push_back(best);
            std::sort(expected.begin(), expected.end());
            auto top = server.Get(("/games/scores/top?limit=100&board=" + board).c_str());
            ASSERT_TRUE(top && top->status == 200);
            std::vector<std::int64_t> listed;
            const json list = json::parse(top->body);
            for (const auto& row : list["scores"]) listed.push_back(row["score_ms"]);
            EXPECT_EQ(listed, expected) << "board " << board << " on port " << port;
            for (const auto& c : clients) {
                const std::string path = "/games/scores/player?board=" + board + "&player_id=" + c.player;
                auto row = server.Get(path.c_str());
                ASSERT_TRUE(row && row->status == 200);
                json score = json::parse(row->body)["score"];
                if (const auto best = bestOf(c, board)) {
                    EXPECT_EQ(score["score_ms"], best);
                    const auto better = std::lower_bound(expected.begin(), expected.end(), best) - expected.begin();
                    // The read the first request started may still run: a
                    // few moments, never another second.
                    for (int tries = 0; score["rank"] != better + 1 && tries < 50; ++tries) {
                        std::this_thread::sleep_for(std::chrono::milliseconds(20));
                        row = server.Get(path.c_str());
                        ASSERT_TRUE(row && row->status == 200);
                        score = json::parse(row->body)["score"];
                    }
                    EXPECT_EQ(score["rank"], better + 1) << "ties share a rank, on port " << port;
                } else {
                    EXPECT_TRUE(score.is_null());
                }
            }
        }
    }
}

// Each server keeps recent session rows for a moment: a sign-out through
// one server ends the session on the other within that moment, never later.
TEST_F(TwoServersOnePostgres, ASignOutThroughOneServerEndsTheSessionOnTheOther) {
    Backend a(dataA_.path(), database_);
    ASSERT_GT(a.port, 0) << a.said;
    std::filesystem::copy_file(dataA_.path() / "secrets.json", dataB_.path() / "secrets.json");
    Backend b(dataB_.path(), database_);
    ASSERT_GT(b.port, 0) << b.said;
    httplib::Client httpA("127.0.0.1", a.port), httpB("127.0.0.1", b.port);
    std::mt19937_64 rng(11);
    auto in = httpA.Post("/games/signin", httplib::Params{{"device_id", hex(rng, 32)}, {"device_secret", hex(rng, 64)}});
    ASSERT_TRUE(in && in->status == 200);
    const httplib::Headers bearer = {{"Authorization", "Bearer " + json::parse(in->body)["token"].get<std::string>()}};
    auto me = httpB.Get("/games/me", bearer);  // B keeps the session row now
    ASSERT_TRUE(me && me->status == 200);
    auto out = httpA.Post("/games/signout", bearer, "", "application/x-www-form-urlencoded");
    ASSERT_TRUE(out && out->status == 200);
    me = httpA.Get("/games/me", bearer);
    ASSERT_TRUE(me);
    EXPECT_EQ(me->status, 401) << "at once on the server that signed out";
    std::this_thread::sleep_for(std::chrono::milliseconds(1300));  // past the second a row is kept
    me = httpB.Get("/games/me", bearer);
    ASSERT_TRUE(me);
    EXPECT_EQ(me->status, 401) << "the other server no longer takes the token";
}

// A second server that made secrets of its own would refuse what the first
// one signed: it does not start, and says which file to share.
TEST_F(TwoServersOnePostgres, ASecondServerWithOtherSecretsRefusesToStart) {
    Backend a(dataA_.path(), database_);
    ASSERT_GT(a.port, 0) << a.said;
    Backend b(dataB_.path(), database_);
    EXPECT_EQ(b.port, 0);
    EXPECT_NE(b.said.find("secrets.json"), std::string::npos) << b.said;
    EXPECT_EQ(b.process.wait(), 1);
}

// Pending proofs are rows of the shared database. Server A takes two of
// them (its verifier stalls) and is killed with a third still waiting; the
// HTTP server B runs no verifier, and a --verifier-only process proves all
// three: the waiting one at once, the two A held once their lease ran out,
// within a minute. B's clients read each verdict as it comes.
TEST_F(TwoServersOnePostgres, ProofsPendingOnAKilledServerAreProvenByAVerifierOnlyProcess) {
    testutil::TempFolder work;
    const std::string xdg = (work.path() / "xdg").string();
    const std::string run = (work.path() / "run.asrp").string();
    // A bot's run with its replay (on the game's own built-in backend).
    const std::string play = "env -u AIRSTRAFE_SETTINGS XDG_DATA_HOME='" + xdg + "' '" AIRSTRAFE_PROGRAM "' play --headless "
                             "--bot --map bhop_first --store '" + (work.path() / "prefs.sqlite").string() +
                             "' --record '" + run + "' > '" + (work.path() / "play.json").string() + "' 2>/dev/null";
    ASSERT_EQ(std::system(play.c_str()), 0);
    std::ifstream summaryFile(work.path() / "play.json");
    const json summary = json::parse(summaryFile, nullptr, false);
    ASSERT_TRUE(summary.is_object() && summary["finished"].get<bool>());
    const std::int64_t scoreMs = std::llround(summary["time"].get<double>() * 1000.0);
    std::ifstream replayFile(run, std::ios::binary);
    const std::string replay((std::istreambuf_iterator<char>(replayFile)), std::istreambuf_iterator<char>());

    // A's verifier hangs until A is gone, holding what it took.
    const auto stall = work.path() / "stall.sh";
    std::ofstream(stall) << "#!/bin/sh\nwhile kill -0 $PPID 2>/dev/null; do sleep 0.2; done\n";
    std::filesystem::permissions(stall, std::filesystem::perms::owner_all);
    std::ofstream(dataA_.path() / "server-settings.json") << R"({"score_proofs": {"verifier_mode": "cold", "workers": 2}})";
    auto a = std::make_unique<Backend>(std::vector<std::string>{"--data", dataA_.path().string(), "--http", "127.0.0.1:0",
                                                                "--db", database_, "--verifier", stall.string()});
    ASSERT_GT(a->port, 0) << a->said;
    std::filesystem::copy_file(dataA_.path() / "secrets.json", dataB_.path() / "secrets.json");
    Backend b({"--data", dataB_.path().string(), "--http", "127.0.0.1:0", "--db", database_, "--proof-workers", "0"});
    ASSERT_GT(b.port, 0) << b.said;

    httplib::Client httpA("127.0.0.1", a->port), httpB("127.0.0.1", b.port);
    httpB.set_read_timeout(15, 0);
    std::mt19937_64 rng(7);
    std::vector<std::pair<std::string, httplib::Headers>> reports;  // id, its player's bearer
    for (int i = 0; i < 3; ++i) {
        auto in = httpA.Post("/games/signin", httplib::Params{{"device_id", hex(rng, 32)}, {"device_secret", hex(rng, 64)}});
        ASSERT_TRUE(in && in->status == 200);
        const json me = json::parse(in->body);
        const httplib::Headers bearer{{"Authorization", "Bearer " + me["token"].get<std::string>()}};
        auto sent = httpA.Post("/games/scores", bearer,
                               httplib::Params{{"board", core::get_MapID("bhop_first")},
                                               {"score_ms", std::to_string(scoreMs)},
                                               {"player_id", me["player_id"].get<std::string>()},
                                               {"replay", prefs::base64Encode(replay)}});
        ASSERT_TRUE(sent && sent->status == 202) << (sent ? sent->body : "no answer");
        reports.emplace_back(json::parse(sent->body)["report"].get<std::string>(), bearer);
        if (i == 1) std::this_thread::sleep_for(std::chrono::milliseconds(800));  // A's two workers take the first two
    }
    a.reset();  // killed (SIGKILL) with two proofs leased and one waiting

    testutil::TempFolder dataC;
    std::filesystem::copy_file(dataA_.path() / "secrets.json", dataC.path() / "secrets.json");
    ::setenv("AIRSTRAFE_LOG_LEVEL", "info", 1);
    Backend c({"--data", dataC.path().string(), "--db", database_, "--verifier-only", "--verifier", AIRSTRAFE_PROGRAM});
    ::setenv("AIRSTRAFE_LOG_LEVEL", "warn", 1);
    const auto killedAt = std::chrono::steady_clock::now();
    for (const auto& [id, bearer] : reports) {
        json verdict;
        while (std::chrono::steady_clock::now() - killedAt < std::chrono::seconds(60)) {
            auto r = httpB.Get("/games/scores/reports/" + id + "?wait_ms=5000", bearer);
            ASSERT_TRUE(r && r->status == 200) << (r ? r->body : "no answer");
            verdict = json::parse(r->body);
            if (verdict["status"] != "pending") break;
        }
        EXPECT_EQ(verdict["status"], "accepted") << verdict.dump();
    }
    EXPECT_LT(std::chrono::steady_clock::now() - killedAt, std::chrono::seconds(60));
    c.process.signal(SIGTERM);
    const std::string proved = c.process.readAll();
    for (const auto& [id, bearer] : reports) EXPECT_NE(proved.find("report " + id + " proven"), std::string::npos) << proved;
    b.process.signal(SIGTERM);
    EXPECT_EQ(b.process.readAll().find("proven"), std::string::npos) << "the HTTP server ran no proof";
}

}  // namespace
