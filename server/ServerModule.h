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

// What the operator chose on the command line for the modules (over the
// data folder's server-settings.json); empty: the file's choice.
struct ModuleOptions {
    std::string scoreProofs;      // "required" | "off"
    std::string verifierProgram;  // the program that re-simulates replays
    // The verifier when neither the command line nor the file names one;
    // empty: this process's own executable (the client's built-in server).
    std::string defaultVerifierProgram;
    // Only prove scores waiting in the shared database: no HTTP services.
    bool verifierOnly = false;
    // Verifications this server runs at once, over the settings file's
    // score_proofs.workers; 0 leaves a shared database's proofs to others.
    int proofWorkers = -1;
    // Distinct scores of one board the rank cache keeps; 0: its default
    // (tests choose a small number to reach the boards counted in SQL).
    std::size_t rankCacheDistinctPerBoard = 0;
};

struct ModuleContext {
    std::filesystem::path dataDir;
    // server-settings.json: in the data folder unless the operator names one.
    std::filesystem::path settingsFile;
    Storage& storage;
    ConfigModule& config;    // the configuration file the server serves
    ServerSecrets& secrets;  // keys and passwords, generated on first use
    const ModuleOptions& options;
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
