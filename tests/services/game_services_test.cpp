// The game services end to end inside one process: the real server modules
// on a loopback port over a fresh SQLite file, the real provider over the
// real web client, and raw requests for what the provider never sends.
#include "core/Settings.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/http/HttpClient.h"
#include "platform/services/DeviceCredential.h"
#include "platform/services/OnlineGameServices.h"
#include "server/games/Credentials.h"
#include "tests/server/TestServer.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/stat.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <random>

namespace {

using nlohmann::json;

// Every board takes scores from 20 s up.
std::string configWithMinTime(int seconds) {
    // Builds a heading line and 100 equal rows, such as "20:10" for 20 seconds, so whichever row a
    // lookup lands on gives the same minimum.
    std::string text = "Min time:Bunny Points\n";
    for (int i = 0; i < 100; ++i) text += std::to_string(seconds) + ":10\n";
    return text;
}

// The id of a scene's classic board, taken from the real settings. A scene that is not configured
// makes at() throw, which fails the test.
std::string board(const char* scene = "bhop_first") {
    return core::settings().leaderboards.at(scene).classic;
}

// What a raw sign-in answered, for requests that a test writes by hand instead of sending them
// through the provider.
struct Account {
    std::string token, playerId, name;
};

// The provider works asynchronously, so the helpers below start a call and then run engine frames
// until its callback has fired. Raw requests through httplib block and need no frames.
class GameServices : public ::testing::Test {
protected:
    // A fatal failure here makes gtest skip the test body, so no test talks to a server that did
    // not start. The minimum of 20 s is set before any score is sent.
    void SetUp() override {
        ASSERT_TRUE(server.started());
        server.replaceConfig(configWithMinTime(20));
        raw = std::make_unique<httplib::Client>(server.url(""));
    }

    // The folder is what tells players apart: it holds the device credential, so two providers on
    // one folder are the same account and two folders are two accounts.
    services::OnlineGameServicesOptions options(const std::filesystem::path& dir) const {
        return {server.url("/games/"), dir, 10.0};
    }
    // The callback writes to locals of this function, so the frames have to run here until it has
    // been called. When no answer comes, the wait fails the test and the result stays false.
    bool signIn(services::OnlineGameServices& p) {
        bool done = false, ok = false;
        p.authenticate([&](bool success) { done = true, ok = success; });
        EXPECT_TRUE(testutil::runFramesUntil(e, [&] { return done; }));
        return ok;
    }
    // Returns the server's verdict together with the player's own row. A refusal is not a test
    // failure here; the caller checks accepted.
    services::SubmitResult submit(services::GameServices& p, const std::string& b, std::int64_t ms) {
        bool done = false;
        services::SubmitResult out;
        p.submitScore(b, ms, [&](const services::SubmitResult& r) { done = true, out = r; });
        EXPECT_TRUE(testutil::runFramesUntil(e, [&] { return done; }));
        return out;
    }
    // The row count limits only the listed rows. The player's own row comes separately in the
    // result.
    services::ScoresResult load(services::GameServices& p, const std::string& b, int rows = 10) {
        bool done = false;
        services::ScoresResult out;
        p.loadScores(b, {rows}, [&](const services::ScoresResult& r) { done = true, out = r; });
        EXPECT_TRUE(testutil::runFramesUntil(e, [&] { return done; }));
        return out;
    }
    // A fresh account through the raw API.
    Account rawAccount() {
        // 16 and 32 random bytes give the 32 and 64 hex digits that sign-in expects. Being random,
        // they make a new account on each call.
        const std::string device = server::games::randomHexToken(16),
                          secret = server::games::randomHexToken(32);
        auto r =
            raw->Post("/games/signin", httplib::Params{{"device_id", device}, {"device_secret", secret}});
        EXPECT_TRUE(r && r->status == 200);
        json j = json::parse(r->body);
        // The values go into Account by position, so their order must match its fields.
        return {j["token"], j["player_id"], j["name"]};
    }
    // An empty token sends no Authorization header at all, which is how the tests make a request
    // without a session.
    httplib::Result post(const std::string& path, const httplib::Params& fields,
                         const std::string& token = "") {
        httplib::Headers h;
        if (!token.empty()) h.emplace("Authorization", "Bearer " + token);
        return raw->Post(path, h, fields);
    }
    // Reads the server's own storage, past the HTTP API. A failed query gives -1, which cannot be
    // mistaken for an empty table. A table name cannot be bound as a value, so it is joined into
    // the text.
    std::int64_t count(const std::string& table) {
        auto r = server.modules().storage()->execute("SELECT COUNT(*) FROM " + table);
        return r.ok ? server::sqlInt(r.rows[0][0]) : -1;
    }

    testutil::TestServer server;
    // The engine stands before the web client, which is built with it, so it is also destroyed
    // after the client.
    engine::Engine e;
    http::Client client{e};
    testutil::TempDir folder;
    std::unique_ptr<httplib::Client> raw;
};

// Reduces an answer to its error code. A request that got no answer gives "no answer", and a body
// without an error gives an empty string.
std::string errorCode(const httplib::Result& r) {
    if (!r) return "no answer";
    // With exceptions turned off, a body that is not JSON parses to a discarded value, which fails
    // the is_object() test instead of throwing.
    json j = json::parse(r->body, nullptr, false);
    return j.is_object() && j.contains("error") ? j["error"].value("code", "") : "";
}

// The player id is the account's cloud-save identity: no log line shows it,
// nor the session token.
TEST_F(GameServices, ANewAccountIsLoggedWithoutItsIdOrToken) {
    engine::log::Capture log;
    const Account a = rawAccount();
    EXPECT_TRUE(log.contains("games: new account")) << log.text();
    EXPECT_FALSE(log.contains(a.playerId)) << log.text();
    EXPECT_FALSE(log.contains(a.token.substr(a.token.find('.') + 1))) << log.text();
}

TEST_F(GameServices, OneCredentialPerDataFolderIsOneAccountAndOnlyItsHashIsStored) {
    services::OnlineGameServices first(options(folder.path() / "a"));
    ASSERT_TRUE(signIn(first));
    EXPECT_TRUE(first.isSignedIn());
    EXPECT_EQ(first.userId().size(), 32u);
    EXPECT_EQ(first.userName().rfind("player-", 0), 0u);
    // The default name is public, so it must not give away even the first six digits of the
    // account id.
    EXPECT_EQ(first.userName().find(first.userId().substr(0, 6)), std::string::npos) << "no part of the id";

    const auto file = folder.path() / "a" / services::kDeviceCredentialFile;
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // Only the owner may read or write the file: whoever has the secret in it can sign in as this
    // account.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // A second provider on folder a finds the credential that the first one wrote and lands on the
    // same account. Folder b has none yet, so it makes the second and last account.
    services::OnlineGameServices secondStore(options(folder.path() / "a"));
    ASSERT_TRUE(signIn(secondStore));
    EXPECT_EQ(secondStore.userId(), first.userId());
    services::OnlineGameServices elsewhere(options(folder.path() / "b"));
    ASSERT_TRUE(signIn(elsewhere));
    EXPECT_NE(elsewhere.userId(), first.userId());
    EXPECT_EQ(count("games_accounts"), 2);

    std::string error;
    // Loads the credential that the first provider saved, to have the plain secret to compare with
    // what the server stored.
    auto credential = services::loadOrCreateDeviceCredential(folder.path() / "a", error);
    ASSERT_TRUE(credential) << error;
    auto rows = server.modules().storage()->execute(
        "SELECT secret_hash FROM games_devices WHERE device_id = ?", {credential->deviceId});
    ASSERT_EQ(rows.rows.size(), 1u);
    // The table holds the SHA-256 of the secret in hex, so reading the database does not reveal
    // what a device signs in with.
    EXPECT_EQ(server::sqlText(rows.rows[0][0]), server::games::sha256Hex(credential->secret));

    // Each sign-in opens a session; an account keeps only its newest ones.
    for (int i = 0; i < 20; ++i) {
        auto again = post("/games/signin",
                          {{"device_id", credential->deviceId}, {"device_secret", credential->secret}});
        ASSERT_TRUE(again && again->status == 200);
    }
    auto sessions = server.modules().storage()->execute(
        "SELECT COUNT(*) FROM games_sessions WHERE account_id = ?", {first.userId()});
    // This account signed in 22 times: once for each of the two providers on folder a and 20 times
    // in the loop. 16 sessions are kept, so the six oldest are gone.
    EXPECT_EQ(server::sqlInt(sessions.rows.at(0)[0]), 16);

    // The right id with a wrong secret is refused and makes no account.
    auto r =
        post("/games/signin", {{"device_id", credential->deviceId}, {"device_secret", std::string(64, 'a')}});
    ASSERT_TRUE(r);
    // The device id is known, so a wrong secret must be an error. Treating it as a new device
    // would hide a lost or mistyped secret behind an empty account.
    EXPECT_EQ(r->status, 401);
    EXPECT_EQ(errorCode(r), "bad_credential");
    EXPECT_EQ(count("games_accounts"), 2);
}

// Ranks come from the server's kept counts, patched by its own reports, or
// from a count in SQL on a board past the counts' limit: either way every
// answer's rank must be what counting the stored rows gives.
TEST_F(GameServices, EveryAnswersRankIsTheCountOfTheStoredBetterScores) {
    server::ModuleOptions smallLimit = testutil::TestServer::bareScores();
    smallLimit.rankCacheDistinctPerBoard = 3;
    testutil::TestServer counted(smallLimit);
    ASSERT_TRUE(counted.started());
    counted.replaceConfig(configWithMinTime(20));
    for (testutil::TestServer* on : {&server, &counted}) {
        httplib::Client http(on->url(""));
        server::Storage& storage = *on->modules().storage();
        // Players already on the board with more distinct scores than the
        // small limit, so that its server counts from the first read.
        for (int i = 0; i < 5; ++i) {
            const std::string id = server::games::randomHexToken(16);
            ASSERT_TRUE(storage.execute("INSERT INTO games_accounts (id, name, created_at) VALUES (?, ?, 0)",
                                        {id, "early-" + std::to_string(i)}).ok);
            ASSERT_TRUE(storage.execute("INSERT INTO games_scores (board, account_id, score_ms, achieved_at) "
                                        "VALUES (?, ?, ?, 0)",
                                        {board(), id, std::int64_t{20250 + 1000 * i}}).ok);
        }
        std::vector<Account> players;
        for (int i = 0; i < 6; ++i) {
            auto r = http.Post("/games/signin", httplib::Params{{"device_id", server::games::randomHexToken(16)},
                                                               {"device_secret", server::games::randomHexToken(32)}});
            ASSERT_TRUE(r && r->status == 200);
            const json j = json::parse(r->body);
            players.push_back({j["token"], j["player_id"], j["name"]});
        }
        std::mt19937 random(7);
        auto countedRank = [&](std::int64_t ms) {
            auto r = storage.execute("SELECT COUNT(*) FROM games_scores WHERE board = ? AND score_ms < ?",
                                     {board(), ms});
            return r.ok ? server::sqlInt(r.rows[0][0]) + 1 : -1;
        };
        const std::string which = on == &server ? "kept counts" : "counted in SQL";
        for (int i = 0; i < 120; ++i) {
            const Account& p = players[random() % players.size()];
            // Few distinct times, so that ties and equal reports come often.
            const std::int64_t ms = 20000 + 500 * static_cast<std::int64_t>(random() % 12);
            auto r = http.Post("/games/scores", {{"Authorization", "Bearer " + p.token}},
                               httplib::Params{{"board", board()}, {"score_ms", std::to_string(ms)},
                                               {"player_id", p.playerId}});
            ASSERT_TRUE(r && r->status == 200) << (r ? r->body : "no answer");
            const json own = json::parse(r->body)["own"];
            EXPECT_EQ(own["rank"], countedRank(own["score_ms"])) << which << ", report " << i << ": " << r->body;
            if (i % 10 == 9) {  // and what the board shows
                const Account& reader = players[random() % players.size()];
                auto top = http.Get("/games/scores/top?board=" + board(), {{"Authorization", "Bearer " + reader.token}});
                ASSERT_TRUE(top && top->status == 200);
                const json shown = json::parse(top->body)["own"];
                if (!shown.is_null()) {
                    EXPECT_EQ(shown["rank"], countedRank(shown["score_ms"])) << which << ": " << top->body;
                }
            }
        }
    }
}

TEST_F(GameServices, BoardsKeepEachPlayersBestAndRankTiesTogether) {
    services::OnlineGameServices a(options(folder.path() / "a")), b(options(folder.path() / "b")),
        c(options(folder.path() / "c"));
    ASSERT_TRUE(signIn(a) && signIn(b) && signIn(c));

    auto first = submit(a, board(), 30000);
    ASSERT_TRUE(first.accepted) << first.message;
    ASSERT_TRUE(first.own);
    EXPECT_EQ(first.own->rank, 1);
    // The server keeps the list it answered: the reports below must still show at once.
    ASSERT_EQ(load(a, board()).rows.size(), 1u);
    auto worse = submit(a, board(), 35000);
    EXPECT_TRUE(worse.accepted);
    ASSERT_TRUE(worse.own);
    EXPECT_EQ(worse.own->scoreMs, 30000) << "a worse time never replaces the best";
    EXPECT_TRUE(submit(b, board(), 25000).accepted);
    EXPECT_TRUE(submit(c, board(), 30000).accepted);
    EXPECT_TRUE(submit(c, board("tundra_bhop"), 21000).accepted);  // another board stays apart

    auto top = load(a, board());
    ASSERT_TRUE(top.valid);
    ASSERT_EQ(top.rows.size(), 3u);
    EXPECT_EQ(top.rows[0].name, b.userName());
    for (const auto& row : top.rows) EXPECT_EQ(row.playerId, "") << "public rows name no player id";
    EXPECT_EQ(top.rows[0].rank, 1);
    EXPECT_EQ(top.rows[1].rank, 2);
    EXPECT_EQ(top.rows[2].rank, 2);
    ASSERT_TRUE(top.own);
    EXPECT_EQ(top.own->playerId, a.userId());
    EXPECT_EQ(top.own->rank, 2);
    EXPECT_EQ(top.own->scoreMs, 30000);

    auto one = load(c, board(), 1);
    ASSERT_EQ(one.rows.size(), 1u);
    EXPECT_EQ(one.rows[0].scoreMs, 25000);
    ASSERT_TRUE(one.own) << "the own row comes even when it is not among the rows asked for";
    EXPECT_EQ(one.own->rank, 2);

    auto single = raw->Get("/games/scores/player?board=" + board() + "&player_id=" + b.userId());
    ASSERT_TRUE(single && single->status == 200);
    EXPECT_EQ(json::parse(single->body)["score"]["score_ms"], 25000);

    // The leaderboard screen gets the top rows and the player's own row.
    std::optional<services::ScoresResult> presented;
    services::setLeaderboardPresenter([&](const services::ScoresResult& r) { presented = r; });
    c.showLeaderboard(board());
    ASSERT_TRUE(testutil::runFramesUntil(e, [&] { return presented.has_value(); }));
    services::setLeaderboardPresenter(nullptr);
    EXPECT_EQ(presented->rows.size(), 3u);
    ASSERT_TRUE(presented->own);
    EXPECT_EQ(presented->own->playerId, c.userId());

    services::OnlineGameServices nobody(options(folder.path() / "d"));  // not signed in: public rows, no own
    auto anon = load(nobody, board());
    EXPECT_TRUE(anon.valid);
    EXPECT_EQ(anon.rows.size(), 3u);
    EXPECT_FALSE(anon.own);

    // After a report the rows are read again; the next read is answered from
    // the kept rows without a worker: the same answer, the report in it.
    EXPECT_TRUE(submit(b, board(), 24000).accepted);
    const std::string path = "/games/scores/top?board=" + board() + "&limit=2";
    auto read = raw->Get(path);
    auto again = raw->Get(path);
    ASSERT_TRUE(read && again);
    EXPECT_EQ(read->status, 200);
    EXPECT_EQ(again->status, 200);
    EXPECT_EQ(again->body, read->body);
    EXPECT_EQ(again->get_header_value("Content-Type"), read->get_header_value("Content-Type"));
    const json rows = json::parse(read->body);
    EXPECT_EQ(rows["scores"][0]["score_ms"], 24000) << "the report shows at once";
    EXPECT_EQ(rows["scores"].size(), 2u);
    EXPECT_TRUE(rows["own"].is_null());
}

TEST_F(GameServices, RefusedScoresChangeNothing) {
    Account a = rawAccount(), b = rawAccount();
    // Puts one good score on the board first. Otherwise the comparison at the end would hold an
    // empty list against an empty list and miss a changed or deleted row.
    ASSERT_EQ(
        post("/games/scores", {{"board", board()}, {"score_ms", "30000"}, {"player_id", a.playerId}}, a.token)
            ->status,
        200);
    // A snapshot of the board as "account=score" texts. The fixed order makes two snapshots
    // comparable with a plain ==.
    auto boardRows = [&] {
        auto r = server.modules().storage()->execute(
            "SELECT account_id, score_ms FROM games_scores WHERE board = ? ORDER BY account_id", {board()});
        std::vector<std::string> out;
        for (auto& row : r.rows) out.push_back(server::sqlText(row[0]) + "=" + server::sqlText(row[1]));
        return out;
    };
    const auto before = boardRows();

    // Each case spoils one thing in a request that would otherwise be accepted. A token is 32
    // characters, a dot and 64 more, so substr(0, 33) keeps the real session part and the dot, and
    // only the secret behind them is wrong.
    struct Case {
        const char* what;
        std::string token, player, score;
        int status;
        const char* code;
    } cases[] = {
        {"one ms under the minimum", a.token, a.playerId, "19999", 422, "below_min_time"},
        {"another account's token", b.token, a.playerId, "21000", 403, "not_your_account"},
        {"no token", "", a.playerId, "21000", 401, "unauthorized"},
        {"a forged token", std::string(32, '0') + "." + std::string(64, '0'), a.playerId, "21000", 401,
         "unauthorized"},
        {"a token with its secret changed", a.token.substr(0, 33) + std::string(64, 'f'), a.playerId, "21000",
         401, "unauthorized"},
        {"zero", a.token, a.playerId, "0", 400, "bad_score"},
        {"not a number", a.token, a.playerId, "21000x", 400, "bad_score"},
        {"a fraction", a.token, a.playerId, "21000.5", 400, "bad_score"},
        {"SQL in the player id", a.token, "x' OR '1'='1", "21000", 400, "bad_player_id"},
    };
    for (const Case& c : cases) {
        auto r = post("/games/scores", {{"board", board()}, {"score_ms", c.score}, {"player_id", c.player}},
                      c.token);
        ASSERT_TRUE(r) << c.what;
        EXPECT_EQ(r->status, c.status) << c.what;
        EXPECT_EQ(errorCode(r), c.code) << c.what;
    }
    // Compared once after all the cases, so a write by any of the refused requests shows here.
    EXPECT_EQ(boardRows(), before);

    // Exactly the minimum is a time the game counts as valid.
    EXPECT_EQ(
        post("/games/scores", {{"board", board()}, {"score_ms", "20000"}, {"player_id", b.playerId}}, b.token)
            ->status,
        200);
    // A configuration without "Min time" cannot judge a score: refused.
    server.replaceConfig("Min time:Bunny Points\n");
    auto r = post("/games/scores", {{"board", board()}, {"score_ms", "20000"}, {"player_id", a.playerId}},
                  a.token);
    // b was just accepted with this same 20000. The configuration now has a heading but no rows,
    // so the fault lies with the server, and the status is a 503 instead of a 4xx.
    EXPECT_EQ(r->status, 503);
    EXPECT_EQ(errorCode(r), "no_min_time");
}

TEST_F(GameServices, EveryEndpointAnswersBadInputWithAClear4xx) {
    Account a = rawAccount();
    // A well-formed device id, so that the short secret is the only thing wrong in its case.
    const std::string hex32(32, 'a');
    // The codes tell malformed input from unknown input: a board id of the wrong length is a 400,
    // a well-formed one that nobody configured a 404. 86400001 is one millisecond more than a day,
    // and \xC3 opens a two-byte UTF-8 character that never ends.
    struct Case {
        const char* what;
        std::string method, path;
        httplib::Params fields;
        // True sends a valid token, so that the request passes the sign-in check and fails on the
        // field under test instead of with a 401.
        bool auth;
        int status;
        const char* code;
    } cases[] = {
        {"sign-in without fields", "POST", "/games/signin", {}, false, 400, "bad_device_id"},
        {"device id in capitals",
         "POST",
         "/games/signin",
         {{"device_id", std::string(32, 'A')}, {"device_secret", std::string(64, 'a')}},
         false,
         400,
         "bad_device_id"},
        {"short secret",
         "POST",
         "/games/signin",
         {{"device_id", hex32}, {"device_secret", "abc"}},
         false,
         400,
         "bad_device_secret"},
        {"board of the wrong length",
         "POST",
         "/games/scores",
         {{"board", "short"}, {"score_ms", "30000"}, {"player_id", a.playerId}},
         true,
         400,
         "bad_board"},
        {"board nobody configured",
         "POST",
         "/games/scores",
         {{"board", "ZZZZZZZZZZZZZZZZZZZ"}, {"score_ms", "30000"}, {"player_id", a.playerId}},
         true,
         404,
         "unknown_board"},
        {"score of more than a day",
         "POST",
         "/games/scores",
         {{"board", board()}, {"score_ms", "86400001"}, {"player_id", a.playerId}},
         true,
         400,
         "bad_score"},
        {"top of an unknown board",
         "GET",
         "/games/scores/top?board=ZZZZZZZZZZZZZZZZZZZ",
         {},
         false,
         404,
         "unknown_board"},
        {"top with limit 0",
         "GET",
         "/games/scores/top?board=" + board() + "&limit=0",
         {},
         false,
         400,
         "bad_limit"},
        {"top with limit 101",
         "GET",
         "/games/scores/top?board=" + board() + "&limit=101",
         {},
         false,
         400,
         "bad_limit"},
        {"player row without an id",
         "GET",
         "/games/scores/player?board=" + board(),
         {},
         false,
         400,
         "bad_player_id"},
        {"who am I without a session", "GET", "/games/me", {}, false, 401, "unauthorized"},
        {"empty name", "POST", "/games/name", {{"name", ""}}, true, 400, "bad_name"},
        {"name of 25 bytes", "POST", "/games/name", {{"name", std::string(25, 'n')}}, true, 400, "bad_name"},
        {"name with a leading space", "POST", "/games/name", {{"name", " hopper"}}, true, 400, "bad_name"},
        {"name with a line break", "POST", "/games/name", {{"name", "hop\nper"}}, true, 400, "bad_name"},
        {"name that is not UTF-8", "POST", "/games/name", {{"name", "hop\xC3"}}, true, 400, "bad_name"},
    };
    for (const Case& c : cases) {
        httplib::Headers h;
        if (c.auth) h.emplace("Authorization", "Bearer " + a.token);
        // Only a POST sends the fields; a GET case carries its input in the query string of its
        // path.
        auto r = c.method == "GET" ? raw->Get(c.path, h) : raw->Post(c.path, h, c.fields);
        ASSERT_TRUE(r) << c.what;
        EXPECT_EQ(r->status, c.status) << c.what;
        EXPECT_EQ(errorCode(r), c.code) << c.what;
    }
    // Asks the server for the name after all the refused changes, because an error status alone
    // does not prove that nothing was stored.
    auto me = raw->Get("/games/me", {{"Authorization", "Bearer " + a.token}});
    EXPECT_EQ(json::parse(me->body)["name"], a.name) << "no bad name was taken";
}

TEST_F(GameServices, TheNameChangesEverywhereAndSignOutEndsTheSession) {
    services::OnlineGameServices p(options(folder.path() / "a"));
    ASSERT_TRUE(signIn(p));
    ASSERT_TRUE(submit(p, board(), 30000).accepted);
    EXPECT_EQ(load(p, board()).rows.at(0).name, p.userName());  // kept by the server from here on
    bool done = false, ok = false;
    p.changeName("Hopper ü", [&](bool success) { done = true, ok = success; });
    ASSERT_TRUE(testutil::runFramesUntil(e, [&] { return done; }));
    EXPECT_TRUE(ok);
    EXPECT_EQ(p.userName(), "Hopper ü");
    EXPECT_EQ(load(p, board()).rows.at(0).name, "Hopper ü");

    // JSON bodies are read like forms.
    Account a = rawAccount();
    auto r = raw->Post("/games/name", {{"Authorization", "Bearer " + a.token}}, R"({"name": "Json"})",
                       "application/json");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    r = raw->Post("/games/name", {{"Authorization", "Bearer " + a.token}}, R"({"name": ["not", "a text"]})",
                  "application/json");
    EXPECT_EQ(r->status, 400);

    // A report's session is checked from the kept ones when it can be: a
    // wrong secret is refused there, and so is a session signed out.
    const auto report = [&](const std::string& token) {
        auto answer = post("/games/scores", {{"board", board()}, {"score_ms", "30000"}, {"player_id", a.playerId}},
                           token);
        return answer ? answer->status : 0;
    };
    EXPECT_EQ(report(a.token), 200);
    const std::string forged = a.token.substr(0, a.token.find('.') + 1) + std::string(64, '0');
    EXPECT_EQ(report(forged), 401);
    EXPECT_EQ(report(a.token), 200) << "the kept session still serves its own secret";

    auto signout = post("/games/signout", {}, a.token);
    EXPECT_EQ(signout->status, 200);
    EXPECT_EQ(raw->Get("/games/me", {{"Authorization", "Bearer " + a.token}})->status, 401);
    EXPECT_EQ(report(a.token), 401);
}

TEST(DeviceCredentialFile, IsCreatedOnceAndABrokenOneIsLeftAlone) {
    testutil::TempDir dir;
    std::string error;
    // The "data" folder does not exist yet, so the first call has to create the folder as well as
    // the file. The second call must read that file back and not draw new values.
    auto first = services::loadOrCreateDeviceCredential(dir.path() / "data", error);
    auto again = services::loadOrCreateDeviceCredential(dir.path() / "data", error);
    ASSERT_TRUE(first && again) << error;
    EXPECT_EQ(first->deviceId, again->deviceId);
    EXPECT_EQ(first->secret, again->secret);

    const auto file = dir.path() / "broken" / services::kDeviceCredentialFile;
    std::filesystem::create_directories(file.parent_path());
    // JSON that breaks off in the middle, as after an interrupted write.
    std::ofstream(file) << "{\"device_id\": 12";
    // A broken file gives no credential instead of a new one. Writing a new one over it would sign
    // the player in to a different account and destroy what might still be recovered by hand.
    EXPECT_FALSE(services::loadOrCreateDeviceCredential(file.parent_path(), error));
    EXPECT_NE(error.find("left untouched"), std::string::npos);
    std::ifstream in(file);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The bytes are read back and compared, so the promise in the error text is checked against
    // the file itself.
    EXPECT_EQ(text, "{\"device_id\": 12");
}

}  // namespace
