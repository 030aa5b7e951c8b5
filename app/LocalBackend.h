// The client's backend when the settings name no server of their own: the
// server modules run in-process on a free loopback port (data in the user's
// data folder) and every HTTP service address of the settings is pointed at
// them. A server counts as configured when the configuration address differs
// from the built-in default (a user settings file or AIRSTRAFE_CONFIG_URL);
// the built-in address is only the layout's placeholder.
//
//     app::LocalBackend backend;
//     std::string error;
//     if (!backend.ensure(error)) { ... }   // settings now reach a backend
//     ...                                   // the destructor stops it
#pragma once

#include "core/Settings.h"

#include <memory>
#include <optional>
#include <string>

namespace server {
class EmbeddedServer;
}

namespace app {

// True when the settings name a remote-configuration server of their own.
bool serverConfigured();

class LocalBackend {
public:
    LocalBackend();
    ~LocalBackend();  // stops the embedded server, if it runs
    LocalBackend(const LocalBackend&) = delete;
    LocalBackend& operator=(const LocalBackend&) = delete;

    // Leaves configured settings alone; otherwise starts the embedded server
    // on `dataDir` (empty: the user's data folder) and points the settings at
    // it. False with `error` set when it cannot start.
    bool ensure(std::string& error, const std::string& dataDir = {});
    // Stops the embedded server and gives the settings back the addresses
    // they had, so a later session in the same process starts its own.
    void stop();
    bool embedded() const;

private:
    std::unique_ptr<server::EmbeddedServer> server_;
    std::optional<core::ServiceAddresses> before_;  // set while we point the settings at ours
};

}  // namespace app
