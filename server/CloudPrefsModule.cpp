#include "server/CloudPrefsModule.h"

#include "server/CloudSaveModule.h"
#include "server/HttpLimits.h"
#include "server/ServerSecrets.h"
#include "server/Storage.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>

namespace server {

namespace {

// The primary key (uid, pref_key) keeps one row per key and is also the conflict target that the
// SVAL upsert names; changing one means changing both.
const std::vector<std::string> kMigrations = {
    "CREATE TABLE cloudprefs_values ("
    " uid TEXT NOT NULL,"
    " pref_key TEXT NOT NULL,"
    " pref_value TEXT NOT NULL,"
    " pref_type TEXT NOT NULL,"
    " updated_at BIGINT NOT NULL,"
    " PRIMARY KEY (uid, pref_key))",
};

std::int64_t nowSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// "INT", "FLOAT" or "STRING" in any case; "" for anything else.
std::string typeName(std::string text) {
    // The lambda takes unsigned char because toupper is undefined for negative values, which a
    // plain char can hold for non-ASCII bytes.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text == "INT" || text == "FLOAT" || text == "STRING" ? text : std::string();
}

void done(HttpResponse& res) { res.text(200, "OK\n"); }

}  // namespace

bool CloudPrefsModule::open(ModuleContext& context, std::string& error) {
    storage_ = &context.storage;
    password_ = context.secrets.get(kCloudPrefsPasswordName);
    if (password_.empty()) {
        error = "cannot store the cloud-prefs password in " + context.secrets.file().string();
        return false;
    }
    QuotaSettings quotas;
    if (!loadQuotaSettings(context.settingsFile, quotas, error)) return false;
    newUids_.setAllowance(quotas.cloudPrefsNewUidsPerAddressPerHour);
    return storage_->migrate("cloudprefs", kMigrations, error);
}

void CloudPrefsModule::addRoutes(HttpRouter& routes) {
    RouteOptions options;
    options.maxBody = 0;  // everything travels in the query
    routes.get(kCloudPrefsPath, [this](const HttpRequest& req, HttpResponse& res) { handle(req, res); }, options);
}

void CloudPrefsModule::handle(const HttpRequest& req, HttpResponse& res) const {
    if (!req.hasParam("pass") || !secretsEqual(req.param("pass"), password_))
        return jsonError(res, 403, "wrong_password", "\"pass\" is not this script's password");
    const std::string action = req.param("action");
    if (action != "SVAL" && action != "DKEY" && action != "DALL" && action != "UPDT")
        return jsonError(res, 400, "unknown_action", "\"action\" is one of SVAL, DKEY, DALL, UPDT");
    const std::string uid = req.param("uid");
    if (uid.empty() || uid.size() > kCloudPrefsMaxUid || !isUtf8Text(uid))
        return jsonError(res, 400, "bad_uid", "\"uid\" is 1 to 128 bytes of UTF-8 text");

    if (action == "DALL") {
        if (!storage_->execute("DELETE FROM cloudprefs_values WHERE uid = ?", {uid}).ok)
            return jsonError(res, 500, "storage_error", "the keys could not be deleted");
        return done(res);
    }
    if (action == "UPDT") {
        auto rows = storage_->execute(
            "SELECT pref_key, pref_value, pref_type FROM cloudprefs_values WHERE uid = ? ORDER BY pref_key", {uid});
        if (!rows.ok) return jsonError(res, 500, "storage_error", "the keys could not be read");
        nlohmann::json list = nlohmann::json::array();
        for (const auto& row : rows.rows)
            list.push_back({{"key", sqlText(row[0])}, {"value", sqlText(row[1])}, {"type", sqlText(row[2])}});
        return res.json(200, list.dump());
    }

    const std::string key = req.param("key");
    if (key.empty() || key.size() > kCloudPrefsMaxKey || !isUtf8Text(key))
        return jsonError(res, 400, "bad_key", "\"key\" is 1 to 256 bytes of UTF-8 text");
    if (action == "DKEY") {
        if (!storage_->execute("DELETE FROM cloudprefs_values WHERE uid = ? AND pref_key = ?", {uid, key}).ok)
            return jsonError(res, 500, "storage_error", "the key could not be deleted");
        return done(res);
    }

    // SVAL; an empty value travels as no "value" parameter at all.
    const std::string value = req.param("value");
    if (value.size() > kCloudPrefsMaxValue)
        return jsonError(res, 413, "value_too_large", "\"value\" is longer than 2048 bytes");
    if (!isUtf8Text(value)) return jsonError(res, 400, "bad_value", "\"value\" is not UTF-8 text");
    const std::string type = typeName(req.param("type"));
    if (type.empty()) return jsonError(res, 400, "bad_type", "\"type\" is INT, FLOAT or STRING");

    bool full = false, overQuota = false;
    const bool stored = storage_->transaction([&](Storage& db) {
        auto count = db.execute("SELECT COUNT(*) FROM cloudprefs_values WHERE uid = ? AND pref_key <> ?", {uid, key});
        if (!count.ok || count.rows.empty()) return false;
        if (sqlInt(count.rows[0][0]) >= kCloudPrefsMaxKeysPerUid) {
            full = true;
            return false;
        }
        if (sqlInt(count.rows[0][0]) == 0) {
            // Perhaps the uid's first key: a new uid counts against its address.
            auto same = db.execute("SELECT 1 FROM cloudprefs_values WHERE uid = ? AND pref_key = ?", {uid, key});
            if (!same.ok) return false;
            if (same.rows.empty() && !newUids_.take(req.remoteAddr)) {
                overQuota = true;
                return false;
            }
        }
        return db
            .execute(
                "INSERT INTO cloudprefs_values (uid, pref_key, pref_value, pref_type, updated_at) VALUES (?, ?, ?, ?, ?) "
                "ON CONFLICT (uid, pref_key) DO UPDATE SET pref_value = excluded.pref_value, "
                "pref_type = excluded.pref_type, updated_at = excluded.updated_at",
                {uid, key, value, type, nowSeconds()})
            .ok;
    });
    if (full) return jsonError(res, 409, "too_many_keys", "this user id holds 1000 keys already");
    if (overQuota) return jsonError(res, 429, "quota", "too many new user ids from this address; try again in an hour");
    if (!stored) return jsonError(res, 500, "storage_error", "the value could not be stored");
    done(res);
}

}  // namespace server
