// The backend's modules on one HTTP server: health, the remote
// configuration file, the trusted clock (the Date header of every answer),
// the shared storage and secrets, and every module of makeHttpModules().
// airstrafe-server and the client's embedded server both run exactly this.
#pragma once

#include "server/ConfigModule.h"
#include "server/HttpServer.h"
#include "server/ServerModule.h"
#include "server/ServerSecrets.h"
#include "server/Storage.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace server {

inline constexpr int kDefaultHttpPort = 8470;

struct ServerOptions {
    std::string dataDir;            // the data folder (configuration, database)
    std::string host = "127.0.0.1";
    int port = kDefaultHttpPort;    // 0: any free port
    bool quietRequests = false;     // per-request log lines at debug level
    // Where the modules keep their tables: empty for server.sqlite3 in the
    // data folder, a postgresql:// address, or the path of a SQLite file.
    std::string database;
    // The operator's server-settings.json; empty: the one in the data folder.
    std::string settingsFile;
    ServerLimits limits;            // the program reads the settings file into these
    ModuleOptions modules;          // the program's command-line choices for the modules
};

class ServerModules {
public:
    ServerModules() = default;
    ~ServerModules();  // stops
    ServerModules(const ServerModules&) = delete;
    ServerModules& operator=(const ServerModules&) = delete;

    // Opens the data folder (creating it), seeds it, binds and serves in the
    // background. False with `error` set; nothing keeps running then.
    bool start(const ServerOptions& options, std::string& error);
    void stop();
    bool running() const { return http_ ? http_->running() : modules_.size() > 0; }

    std::string baseUrl() const { return http_ ? http_->baseUrl() : std::string(); }
    std::string configUrl() const { return baseUrl() + kConfigPath; }
    // options.settingsFile, or server-settings.json in the data folder.
    static std::filesystem::path settingsFileOf(const ServerOptions& options);
    int port() const { return http_ ? http_->port() : 0; }
    Storage* storage() { return storage_.get(); }
    ConfigModule* config() { return config_.get(); }
    ServerSecrets* secrets() { return secrets_.get(); }
    HttpServer* http() { return http_.get(); }

private:
    std::unique_ptr<Storage> storage_;
    std::unique_ptr<ConfigModule> config_;
    std::unique_ptr<ServerSecrets> secrets_;
    std::vector<std::unique_ptr<ServerModule>> modules_;
    std::unique_ptr<HttpServer> http_;
};

}  // namespace server
