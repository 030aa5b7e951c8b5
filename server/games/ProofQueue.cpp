#include "server/games/ProofQueue.h"

#include "platform/engine/Log.h"
#include "platform/prefs/IntArrayText.h"

#include <chrono>
#include <cmath>

namespace server::games {


namespace {

std::int64_t nowSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

}  // namespace

bool ProofQueue::add(Storage& s, const ProofJob& job, std::int64_t now) {
    const SqlResult r = s.execute(
        "INSERT INTO games_proofs (report_id, account_id, replay, config, lease_until, taken_by, created_at) "
        "VALUES (?, ?, ?, ?, 0, NULL, ?)",
        {job.reportId, job.accountId, prefs::base64Encode(job.replay), job.configText, now});
    if (!r.ok) engine::log::error("games: storage failed queueing a proof: " + r.error);
    return r.ok;
}

std::optional<std::int64_t> ProofQueue::pendingOf(const std::string& accountId) {
    const SqlResult r = storage_.execute("SELECT COUNT(*) FROM games_proofs WHERE account_id = ?", {accountId});
    if (!r.ok || r.rows.empty()) return std::nullopt;
    return sqlInt(r.rows[0][0]);
}

std::optional<ProofJob> ProofQueue::take() {
    std::optional<ProofJob> job;
    const std::int64_t now = nowSeconds();
    const bool ok = storage_.transaction([&](Storage& s) {
        SqlResult r = s.execute(
            "SELECT report_id, account_id, replay, config FROM games_proofs WHERE lease_until < ? "
            "ORDER BY created_at LIMIT 1 FOR UPDATE SKIP LOCKED",
            {now});
        if (!r.ok) return false;
        if (r.rows.empty()) return true;
        ProofJob taken{sqlText(r.rows[0][0]), sqlText(r.rows[0][1]),
                       prefs::base64Decode(sqlText(r.rows[0][2])).value_or(std::string()), sqlText(r.rows[0][3])};
        r = s.execute("UPDATE games_proofs SET lease_until = ?, taken_by = ? WHERE report_id = ?",
                      {now + static_cast<std::int64_t>(std::ceil(leaseSeconds_)), owner_, taken.reportId});
        if (!r.ok) return false;
        job = std::move(taken);
        return true;
    });
    if (!ok) return std::nullopt;
    return job;
}

void ProofQueue::done(const std::string& reportId) {
    const SqlResult r = storage_.execute("DELETE FROM games_proofs WHERE report_id = ?", {reportId});
    if (!r.ok) engine::log::error("games: storage failed removing a judged proof: " + r.error);
}

}  // namespace server::games
