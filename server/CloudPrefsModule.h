// The cloud preference web script under /cloudprefs/: GET queries with
// "pass", "action", "uid", "key", "value" and "type". Per user id it keeps
// keys with their value texts and type names and carries out four actions:
// "SVAL" (store), "DKEY" (delete one key), "DALL" (delete every key of the
// id) and "UPDT" (answer the JSON entry list
// [{"key": ..., "value": ..., "type": "INT"|"FLOAT"|"STRING"}, ...]).
// The password is the secret "cloud_prefs_password" of secrets.json.
// docs/cloud.md describes the answers for operators.
#pragma once

#include "core/SecretNames.h"
#include "server/Quotas.h"
#include "server/ServerModule.h"

#include <cstddef>
#include <string>

namespace server {

inline constexpr char kCloudPrefsPath[] = "/cloudprefs/";
using core::secrets::kCloudPrefsPasswordName;

// Bytes; percent-encoded, the whole address stays within the 8 KB the HTTP layer reads.
inline constexpr std::size_t kCloudPrefsMaxValue = 2 * 1024;
inline constexpr std::size_t kCloudPrefsMaxKey = 256;
inline constexpr std::size_t kCloudPrefsMaxUid = 128;
inline constexpr int kCloudPrefsMaxKeysPerUid = 1000;

class CloudPrefsModule : public ServerModule {
public:
    std::string name() const override { return "cloudprefs"; }
    bool open(ModuleContext& context, std::string& error) override;
    void addRoutes(HttpRouter& routes) override;

private:
    void handle(const HttpRequest& req, HttpResponse& res) const;

    Storage* storage_ = nullptr;
    std::string password_;
    mutable AddressQuota newUids_;
};

}  // namespace server
