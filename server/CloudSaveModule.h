// The cloud-save service: the save-game web client's form requests under
// /cloudsave/. Every request is one POST form with the fields "secret-key",
// "username", "password", "create-account", "action", "data-key" and
// "data-value" (docs/cloud.md has the answers). The account is the player's
// game-services account, named by its user id (sent as "password"), so a
// rename keeps the save; the user name travels too but names nothing. The
// id is kept only inside a keyed hash, never in the clear. Saves from when
// the account was name + id move to the id's key at their first request.
// One value per identifier per account; an account only ever reaches its
// own values.
#pragma once

#include "core/SecretNames.h"
#include "server/Quotas.h"
#include "server/ServerModule.h"
#include "server/TextChecks.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace server {

inline constexpr char kCloudSavePath[] = "/cloudsave/";
// secrets.json names: the key every client sends (shared with the client),
// and the key of the hash that turns user name + id into the account key.
using core::secrets::kCloudSaveSecretName;
inline constexpr char kCloudSaveAccountKeyName[] = "cloud_save_account_key";

// Limits of one request's texts, bytes.
inline constexpr std::size_t kCloudSaveMaxValue = 4 * 1024;
// A whole form; the HTTP layer refuses longer form bodies itself.
inline constexpr std::size_t kCloudSaveMaxBody = 8 * 1024;
inline constexpr std::size_t kCloudSaveMaxKey = 128;
inline constexpr std::size_t kCloudSaveMaxName = 256;
// Identifiers one account may hold (the game uses 14).
inline constexpr int kCloudSaveMaxValuesPerAccount = 256;

// Compares two secrets in time that depends on neither text (both are
// hashed first, so not even the length shows).
bool secretsEqual(std::string_view a, std::string_view b);

// HMAC-SHA256 keyed with `hashKey` of the length-prefixed user name and id:
// the account key of saves made before accounts were named by the id alone.
std::string cloudSaveLegacyAccountKey(std::string_view hashKey, std::string_view username, std::string_view userId);

class CloudSaveModule : public ServerModule {
public:
    std::string name() const override { return "cloudsave"; }
    bool open(ModuleContext& context, std::string& error) override;
    void addRoutes(HttpRouter& routes) override;

private:
    void handle(const HttpRequest& req, HttpResponse& res) const;
    std::string accountKey(std::string_view userId) const;
    std::string legacyAccountKey(std::string_view username, std::string_view userId) const;
    enum class Resolved { Found, Missing, OverQuota, Failed };
    // The account's key in `account`, made when `create` (within the
    // address's quota of new accounts), after moving a save from its old
    // name + id key (once).
    Resolved resolveAccount(std::string_view username, std::string_view userId, bool create,
                            const std::string& address, std::string& account) const;

    Storage* storage_ = nullptr;
    std::string secretKey_;
    std::string accountHashKey_;
    mutable AddressQuota newAccounts_;
};

}  // namespace server
