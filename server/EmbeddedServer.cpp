#include "server/EmbeddedServer.h"

#include "server/ServerModules.h"

namespace server {

EmbeddedServer::EmbeddedServer() : modules_(std::make_unique<ServerModules>()) {}
EmbeddedServer::~EmbeddedServer() { stop(); }

bool EmbeddedServer::start(const std::string& dataDir, std::string& error) {
    ServerOptions options;
    options.dataDir = dataDir;
    options.host = "127.0.0.1";
    options.port = 0;
    options.quietRequests = true;  // the game's clock poll asks every frame
    return modules_->start(options, error);
}

void EmbeddedServer::stop() { modules_->stop(); }
bool EmbeddedServer::running() const { return modules_->running(); }
std::string EmbeddedServer::baseUrl() const { return modules_->baseUrl(); }
std::string EmbeddedServer::configUrl() const { return modules_->configUrl(); }

}  // namespace server
