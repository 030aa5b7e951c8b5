#include "server/games/GameServicesModule.h"

#include "core/RunRules.h"
#include "core/Settings.h"
#include "platform/engine/Log.h"
#include "platform/prefs/IntArrayText.h"
#include "run/replay/ReplayCodec.h"
#include "server/ConfigModule.h"
#include "server/HttpLimits.h"
#include "server/Storage.h"
#include "server/games/CopiedRuns.h"
#include "server/games/Credentials.h"
#include "server/games/RequestFields.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <filesystem>

#include <unistd.h>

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
    // Score reports waiting for, or judged by, the re-simulation of their replay.
    "CREATE TABLE games_reports (id TEXT PRIMARY KEY, account_id TEXT NOT NULL, board TEXT NOT NULL, "
    "score_ms BIGINT NOT NULL, status TEXT NOT NULL, reason TEXT, improved BIGINT NOT NULL, "
    "created_at BIGINT NOT NULL)",
    "CREATE INDEX games_reports_created ON games_reports (created_at)",
    // The proven replay of each board entry (Base64 of the replay file).
    "CREATE TABLE games_replays (board TEXT NOT NULL, account_id TEXT NOT NULL, score_ms BIGINT NOT NULL, "
    "replay TEXT NOT NULL, PRIMARY KEY (board, account_id))",
    // A report's path is held against the entries near its score.
    "CREATE INDEX games_replays_score ON games_replays (board, score_ms)",
    // Replays waiting for their proof on a database several servers share
    // (ProofQueue.h): Base64 of the replay file, the configuration served at
    // the report, and who holds its lease until when.
    "CREATE TABLE games_proofs (report_id TEXT PRIMARY KEY, account_id TEXT NOT NULL, replay TEXT NOT NULL, "
    "config TEXT NOT NULL, lease_until BIGINT NOT NULL, taken_by TEXT, created_at BIGINT NOT NULL)",
    "CREATE INDEX games_proofs_lease ON games_proofs (lease_until, created_at)",
};

// Judged reports are kept this long for their players to read.
constexpr std::int64_t kReportKeepSeconds = 7LL * 24 * 3600;
// A verdict request may wait this long for its proof, looking at the stored
// report this often (a verdict another server stored wakes nobody here).
constexpr std::int64_t kMaxVerdictWaitMs = 10000;
constexpr auto kVerdictLookEvery = std::chrono::milliseconds(500);
constexpr int kMaxVerdictWaiters = 8;
// A proof taken from a shared database is free for another server again
// after this long (its server died with it).
constexpr double kProofLeaseSeconds = 30.0;
constexpr char kExpired[] =
    "expired: the server stopped before it checked the replay; report the run again";

// Wall-clock time, because these values are stored and compared again after a restart or by
// another process on the same database.
std::int64_t nowSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The replace handler puts U+FFFD where a text is not valid UTF-8; the default handler would throw
// instead and the request would get no answer from here.
void answer(HttpResponse& res, int status, const json& body) {
    res.json(status, body.dump(-1, ' ', false, json::error_handler_t::replace) + "\n");
}

// The cause goes to the log only; the client gets a general text without database details.
void storageFailed(HttpResponse& res, const std::string& what) {
    engine::log::error("games: storage failed: " + what);
    jsonError(res, 500, "storage", "The game services could not reach their storage; try again.");
}

// The whole text must be one number. 19 characters hold the largest 64-bit value, and a 19-digit
// number beyond it fails in from_chars. A minus sign is accepted, so callers check the range. On
// false, out may still have changed: "12x" writes 12.
bool parseInt(const std::string& text, std::int64_t& out) {
    if (text.empty() || text.size() > 19) return false;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size();
}

// "<session id>.<secret>", both lower-case hex.
bool splitToken(const std::string& token, std::string& sessionId, std::string& secret) {
    // Splits at the first dot; a second one would land in the secret and fail the hex check. The
    // outputs are filled even when the result is false, so use them only on true.
    const auto dot = token.find('.');
    if (dot == std::string::npos) return false;
    sessionId = token.substr(0, dot);
    secret = token.substr(dot + 1);
    return isLowerHex(sessionId, kIdHex) && isLowerHex(secret, kSecretHex);
}

std::string bearerToken(const HttpRequest& req) {
    const std::string value = req.header("Authorization");
    constexpr std::string_view kBearer = "Bearer ";
    // The scheme must match exactly, capital B included. A missing header, another scheme or
    // nothing after the space all give an empty token, which splitToken then refuses for want of a
    // dot.
    if (value.size() <= kBearer.size() || value.compare(0, kBearer.size(), kBearer) != 0) return {};
    return value.substr(kBearer.size());
}

// Names people give themselves: 1 to 24 bytes of printable UTF-8, no
// leading or trailing spaces.
bool validName(const std::string& name) {
    // The empty test comes first because front and back need a character. The limit counts bytes,
    // so an accented letter of two bytes uses up two of them.
    return !name.empty() && name.size() <= kMaxNameBytes && name.front() != ' ' && name.back() != ' ' &&
           isPrintableUtf8(name);
}

// Player ids never appear where other players can read them (the cloud
// save takes the id as the account's password), so neither does a part of
// one in the first name.
std::string defaultName() { return "player-" + randomHexToken(3); }

}  // namespace

// The prover's callback calls judged on this object, which uses the storage, the caches and the
// pending counts. Destroying the prover first keeps those members alive for as long as it exists.
GameServicesModule::~GameServicesModule() { prover_.reset(); }

bool GameServicesModule::open(ModuleContext& context, std::string& error) {
    storage_ = &context.storage;
    config_ = &context.config;
    if (!storage_->migrate("games", kSchema, error)) return false;
    if (context.options.rankCacheDistinctPerBoard > 0) {
        RankCache::Limits limits;
        limits.distinctPerBoard = context.options.rankCacheDistinctPerBoard;
        ranks_.setLimits(limits);
    }
    boards_ = testBoards_ ? std::make_unique<BoardRules>(context.config, *testBoards_)
                          : std::make_unique<BoardRules>(context.config);

    if (!loadScoreProofSettings(context.settingsFile, proofs_, error)) return false;
    if (!loadAccountSettings(context.settingsFile, accounts_, error)) return false;
    newAccounts_.set(accounts_.newPerAddress, accounts_.newAccountSeconds);
    const ModuleOptions& o = context.options;
    if (!o.scoreProofs.empty()) proofs_.required = o.scoreProofs == "required";
    if (!o.verifierProgram.empty()) proofs_.verifier = o.verifierProgram;
    if (proofs_.verifier.empty()) proofs_.verifier = o.defaultVerifierProgram;
    storage_->execute("DELETE FROM games_reports WHERE created_at < ?", {nowSeconds() - kReportKeepSeconds});
    // Proofs nobody took in time: their reports read as expired already.
    storage_->execute("DELETE FROM games_proofs WHERE created_at < ?",
                      {nowSeconds() - static_cast<std::int64_t>(proofs_.pendingSeconds)});
    if (o.verifierOnly && !storage_->sharedByServers()) {
        error = "--verifier-only takes its proofs from a shared database (--db postgresql://…)";
        return false;
    }
    if (o.proofWorkers >= 0) proofs_.workers = o.proofWorkers;
    if (!proofs_.required) {
        engine::log::warn("games: score proofs are off: scores reach the boards without their replays checked");
        return true;
    }
    ProverOptions p;
    p.program = proofs_.verifier;
    p.mapsDir = proofs_.mapsDir;
    p.tempDir = context.dataDir / "proofs";
    std::error_code ec;
    std::filesystem::create_directories(p.tempDir, ec);
    if (ec) {
        error = "cannot create " + p.tempDir.string() + ": " + ec.message();
        return false;
    }
    clearProofFiles(p.tempDir);
    p.workers = proofs_.workers;
    p.queue = static_cast<std::size_t>(proofs_.queue);
    p.cpuSeconds = proofs_.cpuSeconds;
    p.memoryMb = proofs_.memoryMb;
    p.wallSeconds = proofs_.wallSeconds;
    p.maxFrames = proofs_.maxFrames;
    p.warm = proofs_.warmVerifier;
    if (storage_->sharedByServers()) {
        // Pending proofs live in the database: any server's workers take them.
        proofQueue_ = std::make_unique<ProofQueue>(*storage_, randomHexToken(8), kProofLeaseSeconds);
        p.take = [this] { return proofQueue_->take(); };
    }
    if (p.program.empty())
        engine::log::warn("games: no replay verifier is set (score_proofs.verifier or --verifier): every proof will fail");
    else if (::access(p.program.c_str(), X_OK) != 0)
        engine::log::warn("games: the replay verifier \"" + p.program +
                          "\" is not an executable file: every proof will fail (--verifier names it)");
    // A waiting verdict request holds a worker: no more of them than proofs
    // can finish at once, and never more than a few of the pool.
    verdictWaits_ = std::make_unique<VerdictWaits>(std::min(proofs_.workers + 2, kMaxVerdictWaiters));
    prover_ = std::make_unique<ReplayProver>(
        std::move(p), [this](const ProofJob& job, const ProofVerdict& v) { judged(job, v); });
    return true;
}

void GameServicesModule::addRoutes(HttpRouter& routes) {
    const std::string p = kPathPrefix;
    routes.post(p + "signin", [this](const HttpRequest& q, HttpResponse& r) { signIn(q, r); });
    routes.post(p + "signout", [this](const HttpRequest& q, HttpResponse& r) { signOut(q, r); });
    routes.get(p + "me", [this](const HttpRequest& q, HttpResponse& r) { me(q, r); });
    routes.post(p + "name", [this](const HttpRequest& q, HttpResponse& r) { rename(q, r); });
    // A report carries its run's replay in Base64 (4/3 of its size), form-escaped.
    RouteOptions report;
    report.maxBody = proofs_.maxReplayBytes * 2 + 16 * 1024;
    // No replay is read for a client without a session.
    report.admit = [this](const HttpRequest& q, HttpResponse& r) { return requireSession(q, r).has_value(); };
    // Nearly every report's session is kept: checked on the network thread,
    // the report crosses to a worker once instead of twice.
    report.admitFast = [this](const HttpRequest& q, HttpResponse& r) { return requireSessionFromMemory(q, r); };
    routes.post(p + "scores", [this](const HttpRequest& q, HttpResponse& r) { reportScore(q, r); }, report);
    routes.addPrefix("GET", p + "scores/reports/", [this](const HttpRequest& q, HttpResponse& r) { reportStatus(q, r); });
    routes.get(p + "scores/replay", [this](const HttpRequest& q, HttpResponse& r) { replayOfRank(q, r); });
    // Most top-list reads are answered from the kept rows on the network
    // thread: a hand-off to a worker and back cost more than the answer.
    RouteOptions top;
    top.fast = [this](const HttpRequest& q, HttpResponse& r) { return topScoresFromMemory(q, r); };
    routes.get(p + "scores/top", [this](const HttpRequest& q, HttpResponse& r) { topScores(q, r); }, top);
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
    return checkedSession(*row, sessionId, secret);
}

std::optional<GameServicesModule::Session> GameServicesModule::checkedSession(const SessionCache::Row& row,
                                                                              const std::string& sessionId,
                                                                              const std::string& secret) const {
    if (!sameSecret(row.tokenHash, sha256Hex(secret))) return std::nullopt;
    if (row.expiresAt <= nowSeconds()) return std::nullopt;
    return Session{row.accountId, sessionId};
}

namespace {
void refuseSession(HttpResponse& res) {
    jsonError(res, 401, "unauthorized", "Sign in first: the request has no valid session token.");
}
}  // namespace

std::optional<GameServicesModule::Session> GameServicesModule::requireSession(const HttpRequest& req,
                                                                              HttpResponse& res) {
    auto session = sessionOf(req);
    if (!session) refuseSession(res);
    return session;
}

std::optional<bool> GameServicesModule::requireSessionFromMemory(const HttpRequest& req, HttpResponse& res) {
    std::string sessionId, secret;
    if (splitToken(bearerToken(req), sessionId, secret)) {
        const auto row = sessions_.find(sessionId);
        if (!row) return std::nullopt;
        if (checkedSession(*row, sessionId, secret)) return true;
    }
    refuseSession(res);
    return false;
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
    bool refused = false, created = false, tooMany = false;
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
            // First sign-in of this credential: a new account, if this
            // address may make one now.
            if (!newAccounts_.take(req.remoteAddr)) {
                tooMany = true;
                return false;
            }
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
    if (tooMany) {
        const double wait = std::ceil(newAccounts_.waitSeconds(req.remoteAddr));
        res.setHeader("Retry-After", std::to_string(static_cast<long long>(std::max(1.0, wait))));
        return jsonError(res, 429, "too_many_accounts",
                         "Too many new accounts from your address; try again in " +
                             std::to_string(static_cast<long long>(std::max(1.0, wait))) + " s.");
    }
    if (!ok) return storageFailed(res, failure);
    sessions_.dropAccount(accountId);  // the sign-in ended its oldest sessions
    // Never the id: it is the account's cloud-save identity.
    if (created) engine::log::info("games: new account");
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
    // Deletes just the session of this token; the player's other sessions go on.
    SqlResult r = storage_->execute("DELETE FROM games_sessions WHERE session_id = ?", {session->sessionId});
    // After the delete, so a lookup in between cannot leave the old row cached. It happens even
    // when the delete failed; the next request then reads the database again.
    sessions_.drop(session->sessionId);
    if (!r.ok) return storageFailed(res, r.error);
    answer(res, 200, {{"signed_out", true}});
}

void GameServicesModule::me(const HttpRequest& req, HttpResponse& res) {
    auto session = requireSession(req, res);
    if (!session) return;
    // The name is read from the table each time, because a cached session row holds only the
    // account, the token hash and the expiry.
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
    // A missing name becomes "" and is refused as a bad name.
    const std::string name = f.text("name").value_or("");
    if (!validName(name))
        return jsonError(res, 400, "bad_name",
                         "name must be 1 to 24 bytes of printable text without spaces at either end.");
    SqlResult r =
        storage_->execute("UPDATE games_accounts SET name = ? WHERE id = ?", {name, session->accountId});
    if (!r.ok) return storageFailed(res, r.error);
    // After the update, so that a list loaded again carries the new name. The account's boards are
    // not looked up; every list is dropped instead.
    topLists_.dropAll();  // the name may be on any board
    sessions_.dropAccount(session->accountId);  // rare: what is kept of the account starts afresh
    answer(res, 200, {{"player_id", session->accountId}, {"name", name}});
}

// --- Scores -----------------------------------------------------------------

std::optional<std::int64_t> GameServicesModule::rankOf(Storage& s, const std::string& board,
                                                       std::int64_t score) {
    // The read may run on the cache's thread after this request: it holds
    // the board by value, and the storage outlives the cache.
    std::optional<std::int64_t> better = ranks_.better(
        board, score,
        [storage = storage_, board](std::int64_t from, std::size_t limit) -> std::optional<RankCache::Counts> {
            // Distinct scores with their players: the index's own order, a
            // row per score rather than per player.
            SqlResult page = storage->execute(
                "SELECT score_ms, COUNT(*) FROM games_scores WHERE board = ? AND score_ms >= ? "
                "GROUP BY score_ms ORDER BY score_ms LIMIT ?",
                {board, from, static_cast<std::int64_t>(limit)});
            if (!page.ok) return std::nullopt;
            RankCache::Counts counts;
            counts.reserve(page.rows.size());
            for (const SqlRow& row : page.rows) counts.emplace_back(sqlInt(row[0]), sqlInt(row[1]));
            return counts;
        });
    if (!better) {
        SqlResult counted =
            s.execute("SELECT COUNT(*) FROM games_scores WHERE board = ? AND score_ms < ?", {board, score});
        if (!counted.ok || counted.rows.empty()) return std::nullopt;
        better = sqlInt(counted.rows[0][0]);
    }
    return *better + 1;
}

// Three outcomes the callers must keep apart: nullopt means storage failed, a JSON null means the
// player has no entry on this board, and an object is the entry with its current rank.
std::optional<json> GameServicesModule::ownRow(Storage& s, const std::string& board,
                                               const std::string& accountId) {
    SqlResult r = s.execute(
        "SELECT s.score_ms, a.name FROM games_scores s JOIN games_accounts a ON a.id = s.account_id "
        "WHERE s.board = ? AND s.account_id = ?",
        {board, accountId});
    if (!r.ok) return std::nullopt;
    if (r.rows.empty()) return json(nullptr);
    const std::int64_t score = sqlInt(r.rows[0][0]);
    const std::optional<std::int64_t> rank = rankOf(s, board, score);
    if (!rank) return std::nullopt;
    return json{
        {"rank", *rank}, {"player_id", accountId}, {"name", sqlText(r.rows[0][1])}, {"score_ms", score}};
}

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
    if (!core::boardTakesScore(score, *minMs))
        return jsonError(res, 422, "below_min_time",
                         "The score is below the map's minimum time of " + std::to_string(*minMs) + " ms.");

    if (!prover_) {  // proofs off: the score as reported
        // Most runs do not beat the player's best, and a best only ever gets
        // lower: a score at or above the stored one changes nothing whoever
        // writes meanwhile, so it is answered from one read, with no write.
        auto own = ownRow(*storage_, board, session->accountId);
        if (!own) return storageFailed(res, "reading the player's row");
        const std::optional<std::int64_t> best =
            own->is_null() ? std::nullopt : std::optional((*own)["score_ms"].get<std::int64_t>());
        bool improved = false;
        if (!best || score < *best) {
            const auto written = writeScore(*storage_, board, session->accountId, score, nullptr);
            if (!written) return storageFailed(res, "writing the score");
            improved = *written;
            if (improved) ranks_.moved(board, best, score);
            if (improved && best) {
                // The row is this report's now: only its rank needs reading.
                const auto rank = rankOf(*storage_, board, score);
                if (!rank) return storageFailed(res, "reading the new rank");
                (*own)["score_ms"] = score;
                (*own)["rank"] = *rank;
            } else {  // a first score, or a better one came meanwhile
                own = ownRow(*storage_, board, session->accountId);
                if (!own) return storageFailed(res, "reading the new row");
            }
        }
        return answer(res, 200,
                      {{"board", board}, {"score_ms", score}, {"improved", improved}, {"own", *own}});
    }

    // The cheap checks first, in order of cost: the replay's size as sent,
    // this player's and this address's share of the verifiers, and only then
    // its decoding (memory in proportion to its bytes), its claims and its
    // path against the board's. The re-simulation comes later.
    const std::string replayText = f.text("replay").value_or("");
    if (replayText.empty())
        return jsonError(res, 422, "no_replay",
                         "A score needs the replay of its run: this server takes only scores it has re-simulated.");
    auto tooLarge = [&] {
        jsonError(res, 413, "replay_too_large",
                  "The replay is larger than the " + std::to_string(proofs_.maxReplayBytes) +
                      " bytes this server checks.");
    };
    if (replayText.size() / 4 * 3 > proofs_.maxReplayBytes + 3) return tooLarge();
    const std::string address = AddressAllowance::keyOf(req.remoteAddr);
    switch (takePendingSlot(session->accountId, address)) {
        case PendingSlot::Taken:
            break;
        case PendingSlot::AccountFull:
            res.setHeader("Retry-After", "5");
            return jsonError(res, 429, "too_many_pending",
                             "Your earlier runs are still being checked (" +
                                 std::to_string(kMaxPendingReportsPerAccount) +
                                 " at most at once); report this one once they are judged.");
        case PendingSlot::AddressFull:
            res.setHeader("Retry-After", "5");
            return jsonError(res, 429, "too_many_pending",
                             "Runs from your address are still being checked (" +
                                 std::to_string(proofs_.pendingPerAddress) +
                                 " at most at once); report this one once they are judged.");
    }
    bool handed = false;  // to the prover: its verdict gives the slot back
    struct SlotBack {
        GameServicesModule& m;
        const std::string& account;
        const std::string& address;
        bool& handed;
        ~SlotBack() {
            if (!handed) m.releasePendingSlot(account, address);
        }
    } slotBack{*this, session->accountId, address, handed};

    auto bytes = prefs::base64Decode(replayText);
    if (!bytes) return jsonError(res, 400, "bad_replay", "replay must be the run's replay file in Base64.");
    if (bytes->size() > proofs_.maxReplayBytes) return tooLarge();
    auto decoded = run::replay::decodeReplay(*bytes);
    if (auto* bad = std::get_if<run::replay::ReplayError>(&decoded))
        return jsonError(res, 400, "bad_replay", "The replay cannot be read: " + bad->message);
    const run::replay::Replay& replay = std::get<run::replay::Replay>(decoded);
    const BoardInfo& info = *boards_->find(board);
    if (replay.map != info.scene)
        return jsonError(res, 422, "wrong_map",
                         "The replay is a run of " + replay.map + ", not of this board's map " + info.scene + ".");
    const bool speedMode = core::boardModeOf(replay.mode) == core::BoardMode::Speedrun;
    if (speedMode != info.speedrun)
        return jsonError(res, 422, "wrong_mode",
                         "The replay is a " + replay.mode + " run, not one of this board's mode.");
    if (!replay.result.finished)
        return jsonError(res, 422, "no_finish", "The replay does not reach the finish.");
    if (core::scoreMillis(replay.result.time) != score)
        return jsonError(res, 422, "score_mismatch",
                         "The replay finishes in " + std::to_string(core::scoreMillis(replay.result.time)) +
                             " ms, not in the score's " + std::to_string(score) + " ms.");
    if (replay.frames.size() > proofs_.maxFrames)
        return jsonError(res, 422, "replay_too_long",
                         "The replay has more than the " + std::to_string(proofs_.maxFrames) +
                             " frames this server re-simulates.");
    const auto owner = proofs_.refuseCopies ? ownerOfSamePath(board, session->accountId, score, replay.result.track)
                                            : std::optional<std::string>(std::string());
    if (!owner) return storageFailed(res, "reading the board's replays");
    if (!owner->empty())
        return jsonError(
            res, 422, "not_your_run",
            "This is the run of " + *owner +
                ", already on this board: a replay proves a score only for the player who ran it.");
    const auto configText = config_->content();
    if (!configText) return jsonError(res, 503, "no_configuration", "The server has no configuration to judge runs by.");

    if (proofQueue_) {
        // On a shared database the waiting proofs of an account are its rows
        // there, whichever server reported them (the counts above are this
        // server's alone, and are given back when this answer is made).
        const std::optional<std::int64_t> waiting = proofQueue_->pendingOf(session->accountId);
        if (!waiting) return storageFailed(res, "counting the account's waiting proofs");
        if (*waiting >= kMaxPendingReportsPerAccount) {
            res.setHeader("Retry-After", "5");
            return jsonError(res, 429, "too_many_pending",
                             "Your earlier runs are still being checked (" +
                                 std::to_string(kMaxPendingReportsPerAccount) +
                                 " at most at once); report this one once they are judged.");
        }
    }
    const std::string id = randomHexToken(kIdHex / 2);
    if (proofQueue_) {
        // The report and its proof in one transaction: no report waits for a
        // proof nobody can take.
        const std::int64_t now = nowSeconds();
        const ProofJob job{id, session->accountId, std::move(*bytes), *configText};
        const bool queued = storage_->transaction([&](Storage& s) {
            return s.execute("INSERT INTO games_reports (id, account_id, board, score_ms, status, reason, improved, "
                             "created_at) VALUES (?, ?, ?, ?, 'pending', NULL, 0, ?)",
                             {id, session->accountId, board, score, now})
                       .ok &&
                   ProofQueue::add(s, job, now);
        });
        if (!queued) return storageFailed(res, "queueing the report's proof");
        return answer(res, 202, {{"status", "pending"}, {"report", id}, {"board", board}, {"score_ms", score}});
    }
    SqlResult r = storage_->execute(
        "INSERT INTO games_reports (id, account_id, board, score_ms, status, reason, improved, created_at) "
        "VALUES (?, ?, ?, ?, 'pending', NULL, 0, ?)",
        {id, session->accountId, board, score, nowSeconds()});
    if (!r.ok) return storageFailed(res, r.error);
    {
        std::lock_guard lock(pendingMutex_);
        pendingAddressOf_[id] = address;
    }
    handed = true;
    if (!prover_->submit(ProofJob{id, session->accountId, std::move(*bytes), *configText})) {
        {
            std::lock_guard lock(pendingMutex_);
            pendingAddressOf_.erase(id);
        }
        handed = false;
        storage_->execute("DELETE FROM games_reports WHERE id = ?", {id});
        res.setHeader("Retry-After", "10");
        return jsonError(res, 503, "busy",
                         "The server is checking many runs; report this one again in a few seconds.");
    }
    answer(res, 202, {{"status", "pending"}, {"report", id}, {"board", board}, {"score_ms", score}});
}

std::optional<std::string> GameServicesModule::ownerOfSamePath(
    const std::string& board, const std::string& accountId, std::int64_t score,
    const std::vector<run::replay::TrackPoint>& track) {
    if (track.size() < kSamePathMinPoints) return std::string();
    SqlResult r = storage_->execute(
        "SELECT r.replay, a.name FROM games_replays r JOIN games_accounts a ON a.id = r.account_id "
        "WHERE r.board = ? AND r.account_id <> ? AND r.score_ms BETWEEN ? AND ? "
        "ORDER BY ABS(r.score_ms - ?), r.account_id LIMIT ?",
        {board, accountId, score - kCopyScoreWindowMs, score + kCopyScoreWindowMs, score,
         static_cast<std::int64_t>(kCopyCandidates)});
    if (!r.ok) {
        engine::log::error("games: storage failed: " + r.error);
        return std::nullopt;
    }
    for (const SqlRow& row : r.rows) {
        const auto stored = prefs::base64Decode(sqlText(row[0]));
        if (!stored) continue;
        const auto entry = run::replay::decodeReplay(*stored);
        if (const auto* other = std::get_if<run::replay::Replay>(&entry))
            if (samePath(track, other->result.track)) return sqlText(row[1]);
    }
    return std::string();
}

// Returns true when the score became the player's best, false when the stored one stands, and
// nullopt on a storage failure. replay may be null, and then only the score is written. Called
// inside a transaction, it relies on the caller to roll back on nullopt.
std::optional<bool> GameServicesModule::writeScore(Storage& s, const std::string& board, const std::string& accountId,
                                                   std::int64_t score, const std::string* replay) {
    // One statement keeps the best score whoever reports at the same time
    // (on this server or another on the same database); the own row read
    // after it shows at least this report's effect.
    SqlResult r = s.execute(
        "INSERT INTO games_scores (board, account_id, score_ms, achieved_at) VALUES (?, ?, ?, ?) "
        "ON CONFLICT (board, account_id) DO UPDATE SET score_ms = excluded.score_ms, "
        "achieved_at = excluded.achieved_at WHERE excluded.score_ms < games_scores.score_ms",
        {board, accountId, score, nowSeconds()});
    if (!r.ok) {
        engine::log::error("games: storage failed: " + r.error);
        return std::nullopt;
    }
    // The WHERE leaves the row alone unless the new score is strictly lower, and then changes is
    // 0. An equal score therefore keeps the earlier achieved_at and its place among ties.
    const bool improved = r.changes > 0;
    // The replay is replaced only along with the score and carries the same score_ms, which
    // replayOfRank uses to match the two.
    if (improved && replay) {
        r = s.execute(
            "INSERT INTO games_replays (board, account_id, score_ms, replay) VALUES (?, ?, ?, ?) "
            "ON CONFLICT (board, account_id) DO UPDATE SET score_ms = excluded.score_ms, replay = excluded.replay",
            {board, accountId, score, *replay});
        if (!r.ok) {
            engine::log::error("games: storage failed: " + r.error);
            return std::nullopt;
        }
    }
    // Inside a caller's transaction this comes before the commit, so that caller must drop the
    // list again afterwards, as judged does.
    if (improved) topLists_.dropBoard(board);
    return improved;
}

GameServicesModule::PendingSlot GameServicesModule::takePendingSlot(const std::string& accountId,
                                                                    const std::string& address) {
    std::lock_guard lock(pendingMutex_);
    int& byAccount = pendingByAccount_[accountId];
    int& byAddress = pendingByAddress_[address];
    const PendingSlot slot = byAccount >= kMaxPendingReportsPerAccount ? PendingSlot::AccountFull
                             : byAddress >= proofs_.pendingPerAddress  ? PendingSlot::AddressFull
                                                                       : PendingSlot::Taken;
    if (slot == PendingSlot::Taken) {
        ++byAccount;
        ++byAddress;
    }
    if (byAccount == 0) pendingByAccount_.erase(accountId);
    if (byAddress == 0) pendingByAddress_.erase(address);
    return slot;
}

void GameServicesModule::releasePendingSlot(const std::string& accountId, const std::string& address) {
    std::lock_guard lock(pendingMutex_);
    auto release = [](std::unordered_map<std::string, int>& counts, const std::string& key) {
        auto it = counts.find(key);
        if (it != counts.end() && --it->second <= 0) counts.erase(it);
    };
    release(pendingByAccount_, accountId);
    release(pendingByAddress_, address);
}

// A worker's verdict on a report: the board is written only for a proven
// score, in the same transaction that marks the report accepted.
void GameServicesModule::judged(const ProofJob& job, const ProofVerdict& verdict) {
    if (!proofQueue_) {
        std::string address;
        {
            std::lock_guard lock(pendingMutex_);
            auto it = pendingAddressOf_.find(job.reportId);
            if (it != pendingAddressOf_.end()) {
                address = std::move(it->second);
                pendingAddressOf_.erase(it);
            }
        }
        releasePendingSlot(job.accountId, address);
    }
    record(job, verdict);
    if (proofQueue_) proofQueue_->done(job.reportId);
    if (verdictWaits_) verdictWaits_->judged(job.reportId);  // after the verdict is stored
}

void GameServicesModule::record(const ProofJob& job, const ProofVerdict& verdict) {
    engine::log::info("games: report " + job.reportId + (verdict.proven ? " proven" : " refused: " + verdict.reason));
    if (!verdict.proven) {
        SqlResult r = storage_->execute(
            "UPDATE games_reports SET status = 'refused', reason = ? WHERE id = ? AND status = 'pending'",
            {verdict.reason, job.reportId});
        if (!r.ok) engine::log::error("games: storage failed: " + r.error);
        return;
    }
    const std::string replay = prefs::base64Encode(job.replay);
    std::string board;
    // The player's best before and after, so the rank counts move by this
    // one player instead of reading the whole board again.
    std::optional<std::int64_t> before;
    std::int64_t score = 0;
    bool moved = false;
    const bool ok = storage_->transaction([&](Storage& s) {
        SqlResult r = s.execute("SELECT account_id, board, score_ms FROM games_reports WHERE id = ? AND status = 'pending'",
                                {job.reportId});
        if (!r.ok) return false;
        if (r.rows.empty()) return true;  // expired meanwhile: no longer this report's to write
        board = sqlText(r.rows[0][1]);
        const std::string account = sqlText(r.rows[0][0]);
        score = sqlInt(r.rows[0][2]);
        const SqlResult own =
            s.execute("SELECT score_ms FROM games_scores WHERE board = ? AND account_id = ?", {board, account});
        if (!own.ok) return false;
        before = own.rows.empty() ? std::nullopt : std::optional(sqlInt(own.rows[0][0]));
        const auto improved = writeScore(s, board, account, score, &replay);
        if (!improved) return false;
        moved = *improved;
        r = s.execute("UPDATE games_reports SET status = 'accepted', improved = ? WHERE id = ?",
                      {static_cast<std::int64_t>(*improved ? 1 : 0), job.reportId});
        return r.ok;
    });
    if (!ok) {
        engine::log::error("games: storage failed writing the proven score of report " + job.reportId);
        storage_->execute("UPDATE games_reports SET status = 'refused', reason = ? WHERE id = ? AND status = 'pending'",
                          {std::string("the server could not store the score; report the run again"), job.reportId});
        return;
    }
    if (moved) {  // after the commit: no reader keeps the old rows
        topLists_.dropBoard(board);
        ranks_.moved(board, before, score);
    }
}

void GameServicesModule::reportStatus(const HttpRequest& req, HttpResponse& res) {
    auto session = requireSession(req, res);
    if (!session) return;
    const std::string prefix = std::string(kPathPrefix) + "scores/reports/";
    const std::string id = req.path.substr(std::min(req.path.size(), prefix.size()));
    auto unknown = [&res] { jsonError(res, 404, "unknown_report", "There is no score report of yours with this id."); };
    if (!isLowerHex(id, kIdHex)) return unknown();
    std::int64_t waitMs = 0;
    if (req.hasParam("wait_ms") && (!parseInt(req.param("wait_ms"), waitMs) || waitMs < 0 || waitMs > kMaxVerdictWaitMs))
        return jsonError(res, 400, "bad_wait", "wait_ms must be a whole number from 0 to 10000.");
    const char* kSelect =
        "SELECT account_id, board, score_ms, status, reason, improved, created_at FROM games_reports WHERE id = ?";
    SqlResult r = storage_->execute(kSelect, {id});
    if (!r.ok) return storageFailed(res, r.error);
    if (r.rows.empty() || !sameSecret(sqlText(r.rows[0][0]), session->accountId)) return unknown();
    // Still pending: wait for the proof (woken by its verdict here; a verdict
    // another server stored is read at the next look), if a place is free.
    if (waitMs > 0 && sqlText(r.rows[0][3]) == "pending" && verdictWaits_ && verdictWaits_->enter()) {
        const auto until = VerdictWaits::Clock::now() + std::chrono::milliseconds(waitMs);
        while (sqlText(r.rows[0][3]) == "pending" && VerdictWaits::Clock::now() < until) {
            verdictWaits_->waitFor(id, std::min(until, VerdictWaits::Clock::now() + kVerdictLookEvery));
            SqlResult again = storage_->execute(kSelect, {id});
            if (!again.ok || again.rows.empty()) break;
            r = std::move(again);
        }
        verdictWaits_->leave();
    }
    const std::string board = sqlText(r.rows[0][1]);
    std::string status = sqlText(r.rows[0][3]);
    json reason = r.rows[0][4].index() == 0 ? json(nullptr) : json(sqlText(r.rows[0][4]));
    // A report no worker will judge any more (the server stopped): expired.
    if (status == "pending" && sqlInt(r.rows[0][6]) + static_cast<std::int64_t>(proofs_.pendingSeconds) < nowSeconds()) {
        SqlResult u = storage_->execute(
            "UPDATE games_reports SET status = 'refused', reason = ? WHERE id = ? AND status = 'pending'",
            {std::string(kExpired), id});
        if (!u.ok) return storageFailed(res, u.error);
        if (u.changes > 0) {
            status = "refused";
            reason = kExpired;
        } else {
            return reportStatus(req, res);  // judged just now: read it again
        }
    }
    json body{{"report", id}, {"board", board}, {"score_ms", sqlInt(r.rows[0][2])}, {"status", status}, {"reason", reason}};
    if (status == "accepted") {
        body["improved"] = sqlInt(r.rows[0][5]) != 0;
        const auto own = ownRow(*storage_, board, session->accountId);
        if (!own) return storageFailed(res, "reading the player's row");
        body["own"] = *own;
    }
    answer(res, 200, body);
}

// Gives out the replay behind a place on the board. It asks for no session and answers with the
// player's name, not the id.
void GameServicesModule::replayOfRank(const HttpRequest& req, HttpResponse& res) {
    const std::string board = req.param("board");
    if (!core::isLeaderboardId(board))
        return jsonError(res, 400, "bad_board", "board must be a 19-character leaderboard identifier.");
    if (!boards_->find(board))
        return jsonError(res, 404, "unknown_board", "There is no leaderboard with this id.");
    std::int64_t rank = 0;
    // rank counts places, not shared ranks: with scores 1000, 1000 and 2000, rank 2 means the
    // second 1000, although topScores shows both as rank 1. Place 1 becomes offset 0 below.
    if (!parseInt(req.param("rank"), rank) || rank < 1 || rank > kMaxTopRows)
        return jsonError(res, 400, "bad_rank", "rank must be a whole number from 1 to 100.");
    // The entry at that place of the top list's order.
    SqlResult r = storage_->execute(
        "SELECT s.account_id, s.score_ms, a.name FROM games_scores s JOIN games_accounts a ON a.id = s.account_id "
        "WHERE s.board = ? ORDER BY s.score_ms, s.achieved_at, s.account_id LIMIT 1 OFFSET ?",
        {board, rank - 1});
    if (!r.ok) return storageFailed(res, r.error);
    if (r.rows.empty()) return jsonError(res, 404, "no_entry", "The board has fewer entries than that.");
    const std::int64_t score = sqlInt(r.rows[0][1]);
    const std::string name = sqlText(r.rows[0][2]);
    // Matching score_ms keeps out a replay of an older, slower run, which can remain when a better
    // score was later taken without a proof.
    r = storage_->execute("SELECT replay FROM games_replays WHERE board = ? AND account_id = ? AND score_ms = ?",
                          {board, sqlText(r.rows[0][0]), score});
    if (!r.ok) return storageFailed(res, r.error);
    if (r.rows.empty())
        return jsonError(res, 404, "no_replay", "This entry has no proven replay (it was taken without one).");
    answer(res, 200, {{"board", board}, {"rank", rank}, {"name", name}, {"score_ms", score}, {"replay", sqlText(r.rows[0][0])}});
}

bool GameServicesModule::readTopQuery(const HttpRequest& req, HttpResponse& res, std::string& board,
                                      std::int64_t& limit) {
    board = req.param("board");
    if (!core::isLeaderboardId(board)) {
        jsonError(res, 400, "bad_board", "board must be a 19-character leaderboard identifier.");
        return false;
    }
    if (!boards_->find(board)) {
        jsonError(res, 404, "unknown_board", "There is no leaderboard with this id.");
        return false;
    }
    limit = kDefaultTopRows;
    if (req.hasParam("limit") && (!parseInt(req.param("limit"), limit) || limit < 1 || limit > kMaxTopRows)) {
        jsonError(res, 400, "bad_limit", "limit must be a whole number from 1 to 100.");
        return false;
    }
    return true;
}

namespace {
json topRows(const TopListCache::Rows& rows, std::int64_t limit) {
    json scores = json::array();
    std::int64_t rank = 0, previous = -1;
    const std::size_t shown = std::min(rows.size(), static_cast<std::size_t>(limit));
    for (std::size_t i = 0; i < shown; ++i) {
        const std::int64_t score = rows[i].scoreMs;
        if (score != previous) rank = static_cast<std::int64_t>(i) + 1;  // ties share a rank
        previous = score;
        scores.push_back({{"rank", rank}, {"name", rows[i].name}, {"score_ms", score}});
    }
    return scores;
}
}  // namespace

bool GameServicesModule::topScoresFromMemory(const HttpRequest& req, HttpResponse& res) {
    // The own row is read from the storage, and so may be the session.
    if (!req.header("Authorization").empty()) return false;
    std::string board;
    std::int64_t limit = 0;
    if (!readTopQuery(req, res, board, limit)) return true;
    const auto rows = topLists_.kept(board);
    if (!rows) {
        res = HttpResponse{};
        return false;
    }
    answer(res, 200, {{"board", board}, {"scores", topRows(*rows, limit)}, {"own", nullptr}});
    return true;
}

void GameServicesModule::topScores(const HttpRequest& req, HttpResponse& res) {
    std::string board;
    std::int64_t limit = 0;
    if (!readTopQuery(req, res, board, limit)) return;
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
    const json scores = topRows(*rows, limit);
    json own = nullptr;
    if (session) {
        auto row = ownRow(*storage_, board, session->accountId);
        if (!row) return storageFailed(res, "reading the player's row");
        own = *row;
    }
    answer(res, 200, {{"board", board}, {"scores", scores}, {"own", own}});
}

// Looks up one player's entry by id, without a session.
void GameServicesModule::playerScore(const HttpRequest& req, HttpResponse& res) {
    const std::string board = req.param("board");
    const std::string player = req.param("player_id");
    if (!core::isLeaderboardId(board))
        return jsonError(res, 400, "bad_board", "board must be a 19-character leaderboard identifier.");
    if (!isLowerHex(player, kIdHex))
        return jsonError(res, 400, "bad_player_id", "player_id must be 32 lower-case hex digits.");
    if (!boards_->find(board))
        return jsonError(res, 404, "unknown_board", "There is no leaderboard with this id.");
    // An id with no account and a player without a score look the same here: both answer 200 with
    // a null score.
    auto row = ownRow(*storage_, board, player);
    if (!row) return storageFailed(res, "reading the player's row");
    answer(res, 200, {{"board", board}, {"score", *row}});
}

}  // namespace server::games
