#include "server/games/GameServicesModule.h"

#include "core/Settings.h"
#include "platform/engine/Log.h"
#include "server/Storage.h"
#include "server/games/Credentials.h"
#include "server/games/RequestFields.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <chrono>

namespace server::games {

namespace {

using nlohmann::json;

constexpr std::size_t kIdHex = 32;      // account, device and session ids: 16 random bytes
constexpr std::size_t kSecretHex = 64;  // device secrets and token secrets: 32 random bytes

const std::vector<std::string> kSchema = {
    "CREATE TABLE games_accounts (id TEXT PRIMARY KEY, name TEXT NOT NULL, created_at BIGINT NOT NULL)",
    "CREATE TABLE games_devices (device_id TEXT PRIMARY KEY, account_id TEXT NOT NULL, "
    "secret_hash TEXT NOT NULL, created_at BIGINT NOT NULL)",
    "CREATE TABLE games_sessions (session_id TEXT PRIMARY KEY, account_id TEXT NOT NULL, "
    "token_hash TEXT NOT NULL, expires_at BIGINT NOT NULL)",
    "CREATE INDEX games_sessions_account ON games_sessions (account_id)",
    "CREATE TABLE games_scores (board TEXT NOT NULL, account_id TEXT NOT NULL, score_ms BIGINT NOT NULL, "
    "achieved_at BIGINT NOT NULL, PRIMARY KEY (board, account_id))",
    "CREATE INDEX games_scores_order ON games_scores (board, score_ms)",
    // The top list's whole order, so a read walks the first rows of the index
    // instead of sorting the board; its first columns serve the rank counts.
    "CREATE INDEX games_scores_top ON games_scores (board, score_ms, achieved_at, account_id)",
    "DROP INDEX games_scores_order",
};

std::int64_t nowSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

void answer(HttpResponse& res, int status, const json& body) {
    res.json(status, body.dump(-1, ' ', false, json::error_handler_t::replace) + "\n");
}

void storageFailed(HttpResponse& res, const std::string& what) {
    engine::log::error("games: storage failed: " + what);
    jsonError(res, 500, "storage", "The game services could not reach their storage; try again.");
}

bool parseInt(const std::string& text, std::int64_t& out) {
    if (text.empty() || text.size() > 19) return false;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size();
}

// "<session id>.<secret>", both lower-case hex.
bool splitToken(const std::string& token, std::string& sessionId, std::string& secret) {
    const auto dot = token.find('.');
    if (dot == std::string::npos) return false;
    sessionId = token.substr(0, dot);
    secret = token.substr(dot + 1);
    return isLowerHex(sessionId, kIdHex) && isLowerHex(secret, kSecretHex);
}

std::string bearerToken(const HttpRequest& req) {
    const std::string value = req.header("Authorization");
    constexpr std::string_view kBearer = "Bearer ";
    if (value.size() <= kBearer.size() || value.compare(0, kBearer.size(), kBearer) != 0) return {};
    return value.substr(kBearer.size());
}

// Names people give themselves: 1 to 24 bytes of printable UTF-8, no
// leading or trailing spaces.
bool validName(const std::string& name) {
    return !name.empty() && name.size() <= kMaxNameBytes && name.front() != ' ' && name.back() != ' ' &&
           isPrintableUtf8(name);
}

// Player ids never appear where other players can read them (the cloud
// save takes the id as the account's password), so neither does a part of
// one in the first name.
std::string defaultName() { return "player-" + randomHexToken(3); }

}  // namespace

bool GameServicesModule::open(ModuleContext& context, std::string& error) {
    storage_ = &context.storage;
    if (!storage_->migrate("games", kSchema, error)) return false;
    boards_ = testBoards_ ? std::make_unique<BoardRules>(context.config, *testBoards_)
                          : std::make_unique<BoardRules>(context.config);
    return true;
}

void GameServicesModule::addRoutes(HttpRouter& routes) {
    const std::string p = kPathPrefix;
    routes.post(p + "signin", [this](const HttpRequest& q, HttpResponse& r) { signIn(q, r); });
    routes.post(p + "signout", [this](const HttpRequest& q, HttpResponse& r) { signOut(q, r); });
    routes.get(p + "me", [this](const HttpRequest& q, HttpResponse& r) { me(q, r); });
    routes.post(p + "name", [this](const HttpRequest& q, HttpResponse& r) { rename(q, r); });
    routes.post(p + "scores", [this](const HttpRequest& q, HttpResponse& r) { reportScore(q, r); });
    routes.get(p + "scores/top", [this](const HttpRequest& q, HttpResponse& r) { topScores(q, r); });
    routes.get(p + "scores/player", [this](const HttpRequest& q, HttpResponse& r) { playerScore(q, r); });
}

// --- Sessions ---------------------------------------------------------------

std::optional<GameServicesModule::Session> GameServicesModule::sessionOf(const HttpRequest& req) {
    std::string sessionId, secret;
    if (!splitToken(bearerToken(req), sessionId, secret)) return std::nullopt;
    auto row = sessions_.find(sessionId);
    if (!row) {
        const auto readStarted = sessions_.readStarts();
        const auto readAt = SessionCache::Clock::now();
        SqlResult r = storage_->execute(
            "SELECT account_id, token_hash, expires_at FROM games_sessions WHERE session_id = ?", {sessionId});
        if (!r.ok || r.rows.empty()) return std::nullopt;
        row = SessionCache::Row{sqlText(r.rows[0][0]), sqlText(r.rows[0][1]), sqlInt(r.rows[0][2])};
        sessions_.put(sessionId, *row, readStarted, readAt);
    }
    if (!sameSecret(row->tokenHash, sha256Hex(secret))) return std::nullopt;
    if (row->expiresAt <= nowSeconds()) return std::nullopt;
    return Session{row->accountId, sessionId};
}

std::optional<GameServicesModule::Session> GameServicesModule::requireSession(const HttpRequest& req,
                                                                              HttpResponse& res) {
    auto session = sessionOf(req);
    if (!session)
        jsonError(res, 401, "unauthorized", "Sign in first: the request has no valid session token.");
    return session;
}

void GameServicesModule::signIn(const HttpRequest& req, HttpResponse& res) {
    RequestFields f;
    if (!f.read(req))
        return jsonError(res, 400, "bad_body", "The body is not a JSON object of texts and numbers.");
    const std::string device = f.text("device_id").value_or("");
    const std::string secret = f.text("device_secret").value_or("");
    if (!isLowerHex(device, kIdHex))
        return jsonError(res, 400, "bad_device_id", "device_id must be 32 lower-case hex digits.");
    if (!isLowerHex(secret, kSecretHex))
        return jsonError(res, 400, "bad_device_secret", "device_secret must be 64 lower-case hex digits.");
    const std::string secretHash = sha256Hex(secret);
    const std::int64_t now = nowSeconds();

    std::string accountId, name, failure;
    bool refused = false, created = false;
    const std::string sessionId = randomHexToken(kIdHex / 2);
    const std::string tokenSecret = randomHexToken(kSecretHex / 2);
    auto fail = [&failure](const std::string& why) {
        failure = why;
        return false;
    };
    const bool ok = storage_->transaction([&](Storage& s) {
        SqlResult r =
            s.execute("SELECT account_id, secret_hash FROM games_devices WHERE device_id = ?", {device});
        if (!r.ok) return fail(r.error);
        if (r.rows.empty()) {
            // First sign-in of this credential: a new account.
            accountId = randomHexToken(kIdHex / 2);
            name = defaultName();
            created = true;
            r = s.execute("INSERT INTO games_accounts (id, name, created_at) VALUES (?, ?, ?)",
                          {accountId, name, now});
            if (!r.ok) return fail(r.error);
            r = s.execute(
                "INSERT INTO games_devices (device_id, account_id, secret_hash, created_at) VALUES (?, ?, ?, "
                "?)",
                {device, accountId, secretHash, now});
            if (!r.ok) return fail(r.error);
        } else {
            if (!sameSecret(sqlText(r.rows[0][1]), secretHash)) {
                refused = true;
                return false;
            }
            accountId = sqlText(r.rows[0][0]);
            r = s.execute("SELECT name FROM games_accounts WHERE id = ?", {accountId});
            if (!r.ok || r.rows.empty()) return fail(r.ok ? "account missing" : r.error);
            name = sqlText(r.rows[0][0]);
        }
        r = s.execute("DELETE FROM games_sessions WHERE account_id = ? AND expires_at <= ?",
                      {accountId, now});
        if (!r.ok) return fail(r.error);
        r = s.execute(
            "INSERT INTO games_sessions (session_id, account_id, token_hash, expires_at) VALUES (?, ?, ?, ?)",
            {sessionId, accountId, sha256Hex(tokenSecret), now + kSessionLifetimeSeconds});
        if (!r.ok) return fail(r.error);
        // Every launch signs in anew: only the newest sessions of an account stay.
        r = s.execute(
            "DELETE FROM games_sessions WHERE account_id = ? AND session_id NOT IN "
            "(SELECT session_id FROM games_sessions WHERE account_id = ? ORDER BY expires_at DESC, "
            "session_id LIMIT ?)",
            {accountId, accountId, static_cast<std::int64_t>(kMaxSessionsPerAccount)});
        if (!r.ok) return fail(r.error);
        return true;
    });
    if (refused)
        return jsonError(res, 401, "bad_credential", "This device credential does not match its account.");
    if (!ok) return storageFailed(res, failure);
    sessions_.dropAccount(accountId);  // the sign-in ended its oldest sessions
    if (created) engine::log::info("games: new account " + accountId);
    answer(res, 200,
           {{"token", sessionId + "." + tokenSecret},
            {"player_id", accountId},
            {"name", name},
            {"created", created},
            {"expires_in", kSessionLifetimeSeconds}});
}

void GameServicesModule::signOut(const HttpRequest& req, HttpResponse& res) {
    auto session = requireSession(req, res);
    if (!session) return;
    SqlResult r = storage_->execute("DELETE FROM games_sessions WHERE session_id = ?", {session->sessionId});
    sessions_.drop(session->sessionId);
    if (!r.ok) return storageFailed(res, r.error);
    answer(res, 200, {{"signed_out", true}});
}

void GameServicesModule::me(const HttpRequest& req, HttpResponse& res) {
    auto session = requireSession(req, res);
    if (!session) return;
    SqlResult r = storage_->execute("SELECT name FROM games_accounts WHERE id = ?", {session->accountId});
    if (!r.ok || r.rows.empty()) return storageFailed(res, r.ok ? "account missing" : r.error);
    answer(res, 200, {{"player_id", session->accountId}, {"name", sqlText(r.rows[0][0])}});
}

void GameServicesModule::rename(const HttpRequest& req, HttpResponse& res) {
    auto session = requireSession(req, res);
    if (!session) return;
    RequestFields f;
    if (!f.read(req))
        return jsonError(res, 400, "bad_body", "The body is not a JSON object of texts and numbers.");
    const std::string name = f.text("name").value_or("");
    if (!validName(name))
        return jsonError(res, 400, "bad_name",
                         "name must be 1 to 24 bytes of printable text without spaces at either end.");
    SqlResult r =
        storage_->execute("UPDATE games_accounts SET name = ? WHERE id = ?", {name, session->accountId});
    if (!r.ok) return storageFailed(res, r.error);
    topLists_.dropAll();  // the name may be on any board
    sessions_.dropAccount(session->accountId);  // rare: what is kept of the account starts afresh
    answer(res, 200, {{"player_id", session->accountId}, {"name", name}});
}

// --- Scores -----------------------------------------------------------------

namespace {

// The player's row on a board, its rank by competition ranking (one more
// than the number of strictly better scores) read in the same statement:
// null when they have no score; nullopt on a storage failure.
std::optional<json> ownRow(Storage& s, const std::string& board, const std::string& accountId) {
    SqlResult r = s.execute(
        "SELECT s.score_ms, a.name, (SELECT COUNT(*) FROM games_scores b WHERE b.board = s.board AND "
        "b.score_ms < s.score_ms) FROM games_scores s JOIN games_accounts a ON a.id = s.account_id "
        "WHERE s.board = ? AND s.account_id = ?",
        {board, accountId});
    if (!r.ok) return std::nullopt;
    if (r.rows.empty()) return json(nullptr);
    return json{{"rank", sqlInt(r.rows[0][2]) + 1},
                {"player_id", accountId},
                {"name", sqlText(r.rows[0][1])},
                {"score_ms", sqlInt(r.rows[0][0])}};
}

}  // namespace

void GameServicesModule::reportScore(const HttpRequest& req, HttpResponse& res) {
    auto session = requireSession(req, res);
    if (!session) return;
    RequestFields f;
    if (!f.read(req))
        return jsonError(res, 400, "bad_body", "The body is not a JSON object of texts and numbers.");
    const std::string board = f.text("board").value_or("");
    const std::string player = f.text("player_id").value_or("");
    std::int64_t score = 0;
    if (!core::isLeaderboardId(board))
        return jsonError(res, 400, "bad_board", "board must be a 19-character leaderboard identifier.");
    if (!parseInt(f.text("score_ms").value_or(""), score) || score <= 0 || score > kMaxScoreMs)
        return jsonError(res, 400, "bad_score", "score_ms must be a whole number of milliseconds above 0.");
    if (!isLowerHex(player, kIdHex))
        return jsonError(res, 400, "bad_player_id",
                         "player_id must be the 32-digit id of the signed-in player.");
    if (!sameSecret(player, session->accountId))
        return jsonError(res, 403, "not_your_account", "The session does not belong to this player.");
    if (!boards_->find(board))
        return jsonError(res, 404, "unknown_board", "There is no leaderboard with this id.");
    const auto minMs = boards_->minScoreMs(board);
    if (!minMs)
        return jsonError(
            res, 503, "no_min_time",
            "The server's configuration has no Min time for this map, so no score can be judged.");
    if (score < *minMs)
        return jsonError(res, 422, "below_min_time",
                         "The score is below the map's minimum time of " + std::to_string(*minMs) + " ms.");

    // One statement keeps the best score whoever reports at the same time
    // (on this server or another on the same database); the own row read
    // after it shows at least this report's effect.
    SqlResult r = storage_->execute(
        "INSERT INTO games_scores (board, account_id, score_ms, achieved_at) VALUES (?, ?, ?, ?) "
        "ON CONFLICT (board, account_id) DO UPDATE SET score_ms = excluded.score_ms, "
        "achieved_at = excluded.achieved_at WHERE excluded.score_ms < games_scores.score_ms",
        {board, session->accountId, score, nowSeconds()});
    if (!r.ok) return storageFailed(res, r.error);
    const bool improved = r.changes > 0;
    if (improved) topLists_.dropBoard(board);
    const auto own = ownRow(*storage_, board, session->accountId);
    if (!own) return storageFailed(res, "reading the new row");
    answer(res, 200, {{"board", board}, {"score_ms", score}, {"improved", improved}, {"own", *own}});
}

void GameServicesModule::topScores(const HttpRequest& req, HttpResponse& res) {
    const std::string board = req.param("board");
    if (!core::isLeaderboardId(board))
        return jsonError(res, 400, "bad_board", "board must be a 19-character leaderboard identifier.");
    if (!boards_->find(board))
        return jsonError(res, 404, "unknown_board", "There is no leaderboard with this id.");
    std::int64_t limit = kDefaultTopRows;
    if (req.hasParam("limit") && (!parseInt(req.param("limit"), limit) || limit < 1 || limit > kMaxTopRows))
        return jsonError(res, 400, "bad_limit", "limit must be a whole number from 1 to 100.");
    // The own row needs a valid session; a bad token is an error, no token is not.
    std::optional<Session> session;
    if (!req.header("Authorization").empty()) {
        session = requireSession(req, res);
        if (!session) return;
    }

    // The board's first rows, whatever the limit asked: one kept list serves every limit.
    const auto rows = topLists_.get(board, [&]() -> std::optional<TopListCache::Rows> {
        SqlResult r = storage_->execute(
            "SELECT a.name, s.score_ms FROM games_scores s JOIN games_accounts a ON a.id = s.account_id "
            "WHERE s.board = ? ORDER BY s.score_ms, s.achieved_at, s.account_id LIMIT ?",
            {board, static_cast<std::int64_t>(kMaxTopRows)});
        if (!r.ok) {
            engine::log::error("games: storage failed: " + r.error);
            return std::nullopt;
        }
        TopListCache::Rows out;
        out.reserve(r.rows.size());
        for (auto& row : r.rows) out.push_back({sqlText(row[0]), sqlInt(row[1])});
        return out;
    });
    if (!rows) return jsonError(res, 500, "storage", "The game services could not reach their storage; try again.");
    json scores = json::array();
    std::int64_t rank = 0, previous = -1;
    const std::size_t shown = std::min(rows->size(), static_cast<std::size_t>(limit));
    for (std::size_t i = 0; i < shown; ++i) {
        const std::int64_t score = (*rows)[i].scoreMs;
        if (score != previous) rank = static_cast<std::int64_t>(i) + 1;  // ties share a rank
        previous = score;
        scores.push_back({{"rank", rank}, {"name", (*rows)[i].name}, {"score_ms", score}});
    }
    json own = nullptr;
    if (session) {
        auto row = ownRow(*storage_, board, session->accountId);
        if (!row) return storageFailed(res, "reading the player's row");
        own = *row;
    }
    answer(res, 200, {{"board", board}, {"scores", scores}, {"own", own}});
}

void GameServicesModule::playerScore(const HttpRequest& req, HttpResponse& res) {
    const std::string board = req.param("board");
    const std::string player = req.param("player_id");
    if (!core::isLeaderboardId(board))
        return jsonError(res, 400, "bad_board", "board must be a 19-character leaderboard identifier.");
    if (!isLowerHex(player, kIdHex))
        return jsonError(res, 400, "bad_player_id", "player_id must be 32 lower-case hex digits.");
    if (!boards_->find(board))
        return jsonError(res, 404, "unknown_board", "There is no leaderboard with this id.");
    auto row = ownRow(*storage_, board, player);
    if (!row) return storageFailed(res, "reading the player's row");
    answer(res, 200, {{"board", board}, {"score", *row}});
}

}  // namespace server::games
