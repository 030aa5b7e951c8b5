#include "server/AnalyticsModule.h"

#include "analytics/ReportFormat.h"
#include "platform/engine/Log.h"
#include "server/HttpLimits.h"
#include "server/ServerSecrets.h"
#include "server/Storage.h"
#include "server/games/Credentials.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <ctime>
#include <limits>

namespace server {

namespace {

namespace wire = analytics::wire;
using nlohmann::json;

const std::vector<std::string> kSchema = {
    "CREATE TABLE analytics_reports (client TEXT NOT NULL, seq BIGINT NOT NULL, kind TEXT NOT NULL, "
    "name TEXT NOT NULL, params TEXT NOT NULL, received_at BIGINT NOT NULL, PRIMARY KEY (client, seq))",
    "CREATE TABLE analytics_clients (client TEXT PRIMARY KEY, dropped BIGINT NOT NULL, last_seen BIGINT NOT NULL)",
    // Old reports are aged out by their arrival.
    "CREATE INDEX analytics_reports_received ON analytics_reports (received_at)",
};

constexpr std::int64_t kAgeEverySeconds = 3600;

struct Report {
    std::int64_t seq;
    std::string kind;
    std::string name;
    std::string params;  // JSON object text
};

// Filled step by step by parseBatch, so after a failure it may hold part of a batch and must not
// be used.
struct Batch {
    std::string client;
    std::int64_t dropped = 0;
    std::vector<Report> reports;
};

// The ranges are spelled out so that the result does not depend on the locale and bytes above 127
// are refused.
bool validClientId(const std::string& id) {
    if (id.empty() || id.size() > wire::kMaxClientIdBytes) return false;
    for (char c : id)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '_'))
            return false;
    return true;
}

// The whole batch is checked before anything is stored; `error` says what is wrong.
bool parseBatch(const std::string& text, Batch& out, std::string& error) {
    // With exceptions turned off, bad JSON comes back as a discarded value, which the next line
    // tests. The returns below use the comma operator to set the message and yield false in one
    // statement.
    const json j = json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return error = "the batch is not a JSON object", false;
    // The order of the tests matters: reading an absent key of a const object is undefined, and
    // get() throws on a wrong type, so contains() and the type test come first. The same pattern
    // is used for each field below.
    if (!j.contains("client") || !j["client"].is_string() || !validClientId(j["client"].get<std::string>()))
        return error = "\"client\" must be 1 to 64 letters, digits, '-' or '_'", false;
    out.client = j["client"].get<std::string>();
    if (j.contains("dropped")) {
        // An integer too large for the signed type turns negative in the conversion, so this test
        // refuses it too. An absent field leaves the default of 0.
        if (!j["dropped"].is_number_integer() || j["dropped"].get<std::int64_t>() < 0)
            return error = "\"dropped\" must be a whole number of at least 0", false;
        out.dropped = j["dropped"].get<std::int64_t>();
    }
    if (!j.contains("reports") || !j["reports"].is_array()) return error = "\"reports\" must be a list", false;
    const json& reports = j["reports"];
    if (reports.size() > wire::kMaxReportsPerBatch)
        return error = "at most " + std::to_string(wire::kMaxReportsPerBatch) + " reports per batch", false;
    for (std::size_t i = 0; i < reports.size(); ++i) {
        const json& r = reports[i];
        const std::string at = "report " + std::to_string(i) + ": ";
        if (!r.is_object()) return error = at + "not an object", false;
        if (!r.contains("seq") || !r["seq"].is_number_integer() || r["seq"].get<std::int64_t>() < 0)
            return error = at + "\"seq\" must be a whole number of at least 0", false;
        if (!r.contains("type") || !r["type"].is_string() ||
            (r["type"].get<std::string>() != "event" && r["type"].get<std::string>() != "error"))
            return error = at + "\"type\" must be \"event\" or \"error\"", false;
        if (!r.contains("name") || !r["name"].is_string() || r["name"].get<std::string>().empty() ||
            r["name"].get<std::string>().size() > wire::kMaxNameBytes)
            return error = at + "\"name\" must be a text of 1 to " + std::to_string(wire::kMaxNameBytes) + " bytes", false;
        // Absent params count as an empty object, but an explicit null fails the object test.
        const json params = r.contains("params") ? r["params"] : json::object();
        if (!params.is_object() || params.size() > wire::kMaxParams)
            return error = at + "\"params\" must be an object of at most " + std::to_string(wire::kMaxParams) + " texts", false;
        // Sizes are counted in bytes, not characters. Values must be texts, so numbers and nested
        // objects are refused.
        for (const auto& [key, value] : params.items()) {
            if (key.size() > wire::kMaxParamKeyBytes || !value.is_string() ||
                value.get<std::string>().size() > wire::kMaxParamValueBytes)
                return error = at + "parameter \"" + key.substr(0, 64) + "\" is too long or not a text", false;
        }
        // Stored as compact JSON text. The parser has already refused invalid UTF-8, which dump()
        // would throw on.
        out.reports.push_back({r["seq"].get<std::int64_t>(), r["type"].get<std::string>(), r["name"].get<std::string>(),
                               params.dump()});
    }
    return true;
}

constexpr std::int64_t kMaxCount = std::numeric_limits<std::int64_t>::max();

std::int64_t saturatingAdd(std::int64_t a, std::int64_t b) { return a > kMaxCount - b ? kMaxCount : a + b; }

// A sum the database took as a double (it cannot overflow there), as a count.
std::int64_t countOf(double sum) {
    if (!(sum > 0)) return 0;
    return sum >= 9.2e18 ? kMaxCount : static_cast<std::int64_t>(std::llround(sum));
}

}  // namespace

bool AnalyticsModule::open(ModuleContext& context, std::string& error) {
    storage_ = &context.storage;
    operatorToken_ = context.secrets.get(kOperatorTokenName);
    if (operatorToken_.empty()) return error = "cannot store the operator token in secrets.json", false;
    if (!loadQuotaSettings(context.settingsFile, quotas_, error)) return false;
    reportsPerAddress_.setAllowance(quotas_.analyticsReportsPerAddressPerHour);
    if (!storage_->migrate("analytics", kSchema, error)) return false;
    ageOut(static_cast<std::int64_t>(std::time(nullptr)));
    return true;
}

void AnalyticsModule::ageOut(std::int64_t now) {
    agedAt_.store(now, std::memory_order_relaxed);
    const std::int64_t before = now - std::int64_t{quotas_.analyticsKeepDays} * 24 * 3600;
    SqlResult a = storage_->execute("DELETE FROM analytics_reports WHERE received_at < ?", {before});
    SqlResult c = storage_->execute("DELETE FROM analytics_clients WHERE last_seen < ?", {before});
    if (!a.ok || !c.ok) engine::log::error("analytics: cannot delete old reports: " + (a.ok ? c.error : a.error));
}

void AnalyticsModule::addRoutes(HttpRouter& routes) {
    // The body limit is passed for this route only.
    routes.post(kReportsRoute, [this](const HttpRequest& req, HttpResponse& res) { postReports(req, res); },
                RouteOptions{wire::kMaxBodyBytes});
    routes.get(kSummaryRoute, [this](const HttpRequest& req, HttpResponse& res) { getSummary(req, res); });
}

void AnalyticsModule::postReports(const HttpRequest& req, HttpResponse& res) {
    if (!req.hasParam(wire::kBatchField)) {
        jsonError(res, 400, "missing_batch", "the form field \"batch\" is missing");
        return;
    }
    Batch batch;
    std::string error;
    if (!parseBatch(req.param(wire::kBatchField), batch, error)) {
        jsonError(res, 400, "malformed_batch", error);
        return;
    }
    if (!reportsPerAddress_.take(req.remoteAddr, static_cast<std::int64_t>(batch.reports.size()))) {
        jsonError(res, 429, "quota", "too many reports from this address; try again in an hour");
        return;
    }
    const auto now = static_cast<std::int64_t>(std::time(nullptr));
    if (std::int64_t last = agedAt_.load(std::memory_order_relaxed);
        now - last >= kAgeEverySeconds && agedAt_.compare_exchange_strong(last, now))
        ageOut(now);
    std::int64_t stored = 0;
    const bool ok = storage_->transaction([&](Storage& s) {
        // Past its quota a client's reports are accepted and not kept.
        std::int64_t room = std::numeric_limits<std::int64_t>::max();
        if (quotas_.analyticsReportsPerClient > 0) {
            SqlResult held = s.execute("SELECT COUNT(*) FROM analytics_reports WHERE client = ?", {batch.client});
            if (!held.ok || held.rows.empty()) return error = held.error, false;
            room = quotas_.analyticsReportsPerClient - sqlInt(held.rows[0][0]);
        }
        for (const Report& r : batch.reports) {
            if (stored >= room) break;
            SqlResult q = s.execute(
                "INSERT INTO analytics_reports (client, seq, kind, name, params, received_at) VALUES (?, ?, ?, ?, ?, ?) "
                "ON CONFLICT (client, seq) DO NOTHING",
                {batch.client, r.seq, r.kind, r.name, r.params, now});
            if (!q.ok) return error = q.error, false;
            stored += q.changes;
        }
        SqlResult q = s.execute(
            "INSERT INTO analytics_clients (client, dropped, last_seen) VALUES (?, ?, ?) "
            "ON CONFLICT (client) DO UPDATE SET last_seen = excluded.last_seen, dropped = CASE WHEN "
            "excluded.dropped > analytics_clients.dropped THEN excluded.dropped ELSE analytics_clients.dropped END",
            {batch.client, batch.dropped, now});
        if (!q.ok) error = q.error;
        return q.ok;
    });
    if (!ok) {
        engine::log::error("analytics: cannot store a batch: " + error);
        jsonError(res, 500, "storage_error", "the reports could not be stored");
        return;
    }
    res.json(200, json{{"accepted", batch.reports.size()}, {"stored", stored}}.dump());
}

void AnalyticsModule::getSummary(const HttpRequest& req, HttpResponse& res) {
    const std::string given = req.header("Authorization");
    if (!games::sameSecret(given, "Bearer " + operatorToken_)) {
        jsonError(res, 401, "unauthorized", "the summary is for the operator: send the operator token");
        return;
    }
    SqlResult counts = storage_->execute(
        "SELECT kind, name, COUNT(*) FROM analytics_reports GROUP BY kind, name ORDER BY kind, name");
    // Summed as doubles: each client's count may be as large as any 64-bit number.
    SqlResult dropped =
        storage_->execute("SELECT COALESCE(SUM(CAST(dropped AS DOUBLE PRECISION)), 0) FROM analytics_clients");
    if (!counts.ok || !dropped.ok) {
        engine::log::error("analytics: cannot read the summary: " + (counts.ok ? dropped.error : counts.error));
        jsonError(res, 500, "storage_error", "the summary could not be read");
        return;
    }
    json events = json::object(), errors = json::object();
    std::int64_t total = 0;
    for (const SqlRow& row : counts.rows) {
        const std::int64_t n = sqlInt(row[2]);
        (sqlText(row[0]) == "error" ? errors : events)[sqlText(row[1])] = n;
        total = saturatingAdd(total, n);
    }
    const SqlValue& sum = dropped.rows.empty() ? SqlValue{nullptr} : dropped.rows[0][0];
    const std::int64_t lost = std::holds_alternative<double>(sum) ? countOf(std::get<double>(sum)) : sqlInt(sum);
    res.json(200, json{{"reports", total}, {"events", events}, {"errors", errors}, {"dropped", lost}}
                      .dump(-1, ' ', false, json::error_handler_t::replace));
}

}  // namespace server
