// The cloud-save service: the save-game web client's form requests under
// /cloudsave/. Every request is one POST form with the fields "secret-key",
// "username", "password", "create-account", "action", "data-key" and
// "data-value" (docs/cloud.md has the answers). The account is the player's
// game-services account: its user name and user id (sent as "password");
// the id is kept only inside a keyed hash, never in the clear. One value per
// identifier per account; an account only ever reaches its own values.
#pragma once

#include "server/ServerModule.h"
#include "server/TextChecks.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace server {

inline constexpr char kCloudSavePath[] = "/cloudsave/";
// secrets.json names: the key every client sends, and the key of the hash
// that turns user name + id into the account key.
inline constexpr char kCloudSaveSecretName[] = "cloud_save_secret_key";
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

class CloudSaveModule : public ServerModule {
public:
    std::string name() const override { return "cloudsave"; }
    bool open(ModuleContext& context, std::string& error) override;
    void addRoutes(HttpRouter& routes) override;

private:
    void handle(const HttpRequest& req, HttpResponse& res) const;
    std::string accountKey(std::string_view username, std::string_view userId) const;

    Storage* storage_ = nullptr;
    std::string secretKey_;
    std::string accountHashKey_;
};

}  // namespace server
