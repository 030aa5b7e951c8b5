#include "server/ServerModules.h"

#include "platform/engine/Log.h"
#include "server/HealthModule.h"
#include "server/PostgresStorage.h"
#include "server/metrics/TimedStorage.h"

#include <filesystem>

namespace server {

namespace {
// Workers wait on the storage: on PostgreSQL each on a connection of its
// own, on SQLite for the group commit, whose transactions hold as many
// reports as workers wait. Measured at 256 connections, 16 served about
// 1.5 to 2 times the score reports of 4 on both.
constexpr int kStorageWorkerThreads = 16;
}  // namespace

ServerModules::~ServerModules() { stop(); }

std::filesystem::path ServerModules::settingsFileOf(const ServerOptions& options) {
    if (!options.settingsFile.empty()) return options.settingsFile;
    return std::filesystem::path(options.dataDir) / kServerSettingsFile;
}

bool ServerModules::start(const ServerOptions& options, std::string& error) {
    if (running()) {
        error = "already running";
        return false;
    }
    if (options.dataDir.empty()) {
        error = "no data folder given";
        return false;
    }
    std::error_code ec;
    std::filesystem::create_directories(options.dataDir, ec);
    if (ec) {
        error = "cannot create the data folder " + options.dataDir + ": " + ec.message();
        return false;
    }
    std::unique_ptr<Storage> storage;
    ServerLimits limits = options.limits;
    if (isPostgresUrl(options.database)) {
        // PostgreSQL runs many statements at once, each worker waiting on
        // its own connection: more workers than for SQLite, one connection each.
        if (limits.workerThreads == 0) limits.workerThreads = kStorageWorkerThreads;
        storage = openPostgresStorage(options.database, error, limits.workerThreads);
    } else {
        if (limits.workerThreads == 0) limits.workerThreads = kStorageWorkerThreads;
        storage = openSqliteStorage(options.database.empty()
                                        ? (std::filesystem::path(options.dataDir) / "server.sqlite3").string()
                                        : options.database,
                                    error);
    }
    if (!storage) return false;
    storage =
        metrics::timedStorage(std::move(storage), isPostgresUrl(options.database) ? "postgresql" : "sqlite");
    auto config = std::make_unique<ConfigModule>(options.dataDir);
    if (!config->seed(error)) return false;
    auto secrets = std::make_unique<ServerSecrets>();
    if (!secrets->open(options.dataDir, error)) return false;

    auto modules = makeHttpModules();
    const auto settingsFile = settingsFileOf(options);
    ModuleContext context{options.dataDir, settingsFile, *storage, *config, *secrets, options.modules};
    for (auto& m : modules) {
        if (!m->open(context, error)) {
            error = m->name() + ": " + error;
            return false;
        }
    }
    // Servers behind one load balancer share the database and must share
    // secrets.json too (what one server signs, the next one checks).
    if (isPostgresUrl(options.database) && !secrets->agreeWith(*storage, error)) return false;

    if (options.modules.verifierOnly) {
        // Proofs only: the modules' workers take them from the database.
        storage_ = std::move(storage);
        config_ = std::move(config);
        secrets_ = std::move(secrets);
        modules_ = std::move(modules);
        engine::log::info("server: proving the scores waiting in the shared database");
        return true;
    }
    auto http = std::make_unique<HttpServer>();
    http->setLimits(limits);
    if (options.quietRequests) http->setRequestLogLevel(engine::log::Level::Debug);
    addHealthRoute(*http);
    config->addRoutes(*http);
    for (auto& m : modules) m->addRoutes(http->routes());
    if (!http->start(options.host, options.port, error)) return false;

    storage_ = std::move(storage);
    config_ = std::move(config);
    secrets_ = std::move(secrets);
    modules_ = std::move(modules);
    http_ = std::move(http);
    engine::log::info("server: serving " + options.dataDir + " on " + http_->baseUrl());
    return true;
}

void ServerModules::stop() {
    // The routes use the modules: the server goes first.
    if (http_) http_->stop();
    http_.reset();
    modules_.clear();
    secrets_.reset();
    config_.reset();
    storage_.reset();
}

}  // namespace server
