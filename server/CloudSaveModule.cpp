#include "server/CloudSaveModule.h"

#include "server/HttpLimits.h"
#include "server/ServerSecrets.h"
#include "server/Storage.h"

#include <nlohmann/json.hpp>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/sha.h>

#include <chrono>
#include <cstdint>

namespace server {

namespace {

// Both primary keys serve as conflict targets in handle(): account_key for creating an account,
// (account_key, data_key) for overwriting a value.
const std::vector<std::string> kMigrations = {
    "CREATE TABLE cloudsave_accounts ("
    " account_key TEXT PRIMARY KEY,"
    " username TEXT NOT NULL,"
    " created_at BIGINT NOT NULL)",
    "CREATE TABLE cloudsave_values ("
    " account_key TEXT NOT NULL,"
    " data_key TEXT NOT NULL,"
    " data_value TEXT NOT NULL,"
    " updated_at BIGINT NOT NULL,"
    " PRIMARY KEY (account_key, data_key))",
};

std::int64_t nowSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace

namespace {

// Identifiers are preference keys: printable ASCII without spaces.
bool validDataKey(std::string_view key) {
    if (key.empty() || key.size() > kCloudSaveMaxKey) return false;
    // The unsigned type matters: with a signed char, bytes from 0x80 up would be negative. The
    // range excludes the space (0x20), control characters and DEL (0x7F).
    for (unsigned char c : key)
        if (c <= 0x20 || c >= 0x7F) return false;
    return true;
}

std::string hex(const unsigned char* bytes, std::size_t n) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(n * 2);
    for (std::size_t i = 0; i < n; ++i) {
        // High half first: the byte 0xAF gives "af", and 0x05 gives "05", so each byte takes
        // exactly two digits.
        out.push_back(kHex[bytes[i] >> 4]);
        out.push_back(kHex[bytes[i] & 15]);
    }
    return out;
}

void answer(HttpResponse& res, const nlohmann::json& body) { res.json(200, body.dump() + "\n"); }

}  // namespace

// Both digests are 32 bytes whatever the input lengths, which lets CRYPTO_memcmp run over a fixed
// size without a separate length check.
bool secretsEqual(std::string_view a, std::string_view b) {
    unsigned char ha[SHA256_DIGEST_LENGTH];
    unsigned char hb[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(a.data()), a.size(), ha);
    SHA256(reinterpret_cast<const unsigned char*>(b.data()), b.size(), hb);
    return CRYPTO_memcmp(ha, hb, sizeof ha) == 0;
}

bool CloudSaveModule::open(ModuleContext& context, std::string& error) {
    storage_ = &context.storage;
    // Both are made on the first start, so the client that shares this data
    // folder finds its key in secrets.json from then on.
    secretKey_ = context.secrets.get(kCloudSaveSecretName);
    accountHashKey_ = context.secrets.get(kCloudSaveAccountKeyName);
    if (secretKey_.empty() || accountHashKey_.empty()) {
        error = "cannot store the cloud-save secrets in " + context.secrets.file().string();
        return false;
    }
    QuotaSettings quotas;
    if (!loadQuotaSettings(context.settingsFile, quotas, error)) return false;
    newAccounts_.setAllowance(quotas.cloudSaveNewAccountsPerAddressPerHour);
    return storage_->migrate("cloudsave", kMigrations, error);
}

void CloudSaveModule::addRoutes(HttpRouter& routes) {
    RouteOptions options;
    options.maxBody = kCloudSaveMaxBody;
    routes.post(kCloudSavePath, [this](const HttpRequest& req, HttpResponse& res) { handle(req, res); }, options);
}

namespace {

std::string hmacHex(std::string_view key, std::string_view message) {
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(message.data()),
         message.size(), mac, &length);
    return hex(mac, length);
}

}  // namespace

std::string cloudSaveLegacyAccountKey(std::string_view hashKey, std::string_view username, std::string_view userId) {
    std::string message = std::to_string(username.size()) + ":";
    message.append(username);
    message.append(userId);
    return hmacHex(hashKey, message);
}

// HMAC-SHA256 of the id: the same player always reaches the same account,
// whatever their name, and the stored key reveals neither the id nor a way
// to test guesses without the server's key. (The prefix keeps these keys
// apart from the old ones, whose messages start with a digit.)
std::string CloudSaveModule::accountKey(std::string_view userId) const {
    return hmacHex(accountHashKey_, "account:" + std::string(userId));
}

std::string CloudSaveModule::legacyAccountKey(std::string_view username, std::string_view userId) const {
    return cloudSaveLegacyAccountKey(accountHashKey_, username, userId);
}

CloudSaveModule::Resolved CloudSaveModule::resolveAccount(std::string_view username, std::string_view userId,
                                                          bool create, const std::string& address,
                                                          std::string& account) const {
    account = accountKey(userId);
    const std::string legacy = legacyAccountKey(username, userId);
    auto found = storage_->execute("SELECT account_key FROM cloudsave_accounts WHERE account_key = ? OR account_key = ?",
                                   {account, legacy});
    if (!found.ok) return Resolved::Failed;
    bool current = false, old = false;
    for (const auto& row : found.rows) (sqlText(row[0]) == account ? current : old) = true;
    if (current && !old) return Resolved::Found;
    if (!current && !old) {
        if (!create) return Resolved::Missing;
        if (!newAccounts_.take(address)) return Resolved::OverQuota;
    }
    // Made now, or carried over from the old key: both in one transaction,
    // so a save under the old key and a request under the new never split.
    const bool ok = storage_->transaction([&](Storage& db) {
        if (!db.execute("INSERT INTO cloudsave_accounts (account_key, username, created_at) VALUES (?, ?, ?) "
                        "ON CONFLICT (account_key) DO NOTHING",
                        {account, std::string(username), nowSeconds()})
                 .ok)
            return false;
        // The old account's values win only where the new one has none.
        return db.execute("INSERT INTO cloudsave_values (account_key, data_key, data_value, updated_at) "
                          "SELECT ?, data_key, data_value, updated_at FROM cloudsave_values WHERE account_key = ? "
                          "ON CONFLICT (account_key, data_key) DO NOTHING",
                          {account, legacy})
                   .ok &&
               db.execute("DELETE FROM cloudsave_values WHERE account_key = ?", {legacy}).ok &&
               db.execute("DELETE FROM cloudsave_accounts WHERE account_key = ?", {legacy}).ok;
    });
    return ok ? Resolved::Found : Resolved::Failed;
}

void CloudSaveModule::handle(const HttpRequest& req, HttpResponse& res) const {
    if (!req.hasParam("secret-key")) return jsonError(res, 400, "missing_field", "the form has no \"secret-key\"");
    if (!secretsEqual(req.param("secret-key"), secretKey_))
        return jsonError(res, 403, "wrong_secret", "the secret key is not this service's");
    for (const char* field : {"username", "password", "action"})
        if (req.param(field).empty())
            return jsonError(res, 400, "missing_field", std::string("the form has no \"") + field + "\"");

    const std::string username = req.param("username");
    const std::string userId = req.param("password");
    if (username.size() > kCloudSaveMaxName || userId.size() > kCloudSaveMaxName)
        return jsonError(res, 400, "bad_account", "the user name or id is longer than 256 bytes");
    if (!isUtf8Text(username)) return jsonError(res, 400, "bad_account", "the user name is not UTF-8 text");

    const std::string action = req.param("action");
    if (action != "save" && action != "load")
        return jsonError(res, 400, "unknown_action", "\"action\" is \"save\" or \"load\"");
    const std::string key = req.param("data-key");
    if (key.empty()) return jsonError(res, 400, "missing_field", "the form has no \"data-key\"");
    if (!validDataKey(key))
        return jsonError(res, 400, "bad_key", "\"data-key\" is 1 to 128 printable ASCII characters without spaces");

    const bool save = action == "save";
    if (save && !req.hasParam("data-value"))
        return jsonError(res, 400, "missing_field", "the form has no \"data-value\"");
    const std::string value = save ? req.param("data-value") : std::string();
    if (value.size() > kCloudSaveMaxValue)
        return jsonError(res, 413, "value_too_large", "\"data-value\" is longer than 4096 bytes");
    if (!isUtf8Text(value)) return jsonError(res, 400, "bad_value", "\"data-value\" is not UTF-8 text");

    const bool create = req.hasParam("create-account");
    std::string account;
    switch (resolveAccount(username, userId, create, req.remoteAddr, account)) {
        case Resolved::Found: break;
        case Resolved::Missing:
            return jsonError(res, 404, "no_account", "no such account; send \"create-account\" to make it");
        case Resolved::OverQuota:
            return jsonError(res, 429, "quota", "too many new accounts from this address; try again in an hour");
        case Resolved::Failed: return jsonError(res, 500, "storage_error", "the account could not be read");
    }

    if (save) {
        int status = 200;
        std::string code;
        std::string message;
        const bool committed = storage_->transaction([&](Storage& db) {
            const std::int64_t now = nowSeconds();
            auto count = db.execute("SELECT COUNT(*) FROM cloudsave_values WHERE account_key = ? AND data_key <> ?",
                                    {account, key});
            if (!count.ok || count.rows.empty()) return false;
            if (sqlInt(count.rows[0][0]) >= kCloudSaveMaxValuesPerAccount) {
                status = 409, code = "too_many_values", message = "the account holds 256 identifiers already";
                return false;
            }
            auto put = db.execute(
                "INSERT INTO cloudsave_values (account_key, data_key, data_value, updated_at) VALUES (?, ?, ?, ?) "
                "ON CONFLICT (account_key, data_key) DO UPDATE SET data_value = excluded.data_value, "
                "updated_at = excluded.updated_at",
                {account, key, value, now});
            return put.ok;
        });
        if (!committed) {
            if (status != 200) return jsonError(res, status, code, message);
            return jsonError(res, 500, "storage_error", "the value could not be stored");
        }
        return answer(res, {{"action", "save"}, {"key", key}});
    }

    // load: reads only (the account exists by now).
    auto got = storage_->execute("SELECT data_value FROM cloudsave_values WHERE account_key = ? AND data_key = ?",
                                 {account, key});
    if (!got.ok) return jsonError(res, 500, "storage_error", "the value could not be read");
    nlohmann::json body{{"action", "load"}, {"key", key}, {"value", nullptr}};
    if (!got.rows.empty()) body["value"] = sqlText(got.rows[0][0]);
    answer(res, body);
}

}  // namespace server
