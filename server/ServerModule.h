// One HTTP service of the backend (game services, cloud save, analytics,
// ...). ServerModules opens every module over the shared storage, then lets
// each add its routes; makeHttpModules() lists them.
#pragma once

#include "server/HttpRouter.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace server {

class ConfigModule;
class ServerSecrets;
class Storage;

struct ModuleContext {
    std::filesystem::path dataDir;
    Storage& storage;
    ConfigModule& config;    // the configuration file the server serves
    ServerSecrets& secrets;  // keys and passwords, generated on first use
};

class ServerModule {
public:
    virtual ~ServerModule() = default;
    virtual std::string name() const = 0;
    // Brings tables and files up to date. False with `error` set stops the
    // server from starting.
    virtual bool open(ModuleContext& context, std::string& error) = 0;
    virtual void addRoutes(HttpRouter& routes) = 0;
};

// Every HTTP module the server runs, in the order they open.
std::vector<std::unique_ptr<ServerModule>> makeHttpModules();

}  // namespace server
