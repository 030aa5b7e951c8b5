#include "server/EmbeddedServer.h"

#include "server/ServerModules.h"
#include "server/rooms/RoomServer.h"

#include <filesystem>

namespace server {

EmbeddedServer::EmbeddedServer()
    : modules_(std::make_unique<ServerModules>()), rooms_(std::make_unique<RoomServer>()) {}
EmbeddedServer::~EmbeddedServer() { stop(); }

bool EmbeddedServer::start(const std::string& dataDir, std::string& error) {
    ServerOptions options;
    options.dataDir = dataDir;
    options.host = "127.0.0.1";
    options.port = 0;
    options.quietRequests = true;  // the game's clock poll asks every frame
    // The client's built-in server proves scores with the client itself
    // (never with another program that embeds the server, such as a test).
    std::error_code ec;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec && self.filename() == "airstrafe") options.modules.defaultVerifierProgram = self.string();
    if (!modules_->start(options, error)) return false;
    RoomServerOptions roomOptions;
    roomOptions.host = "127.0.0.1";
    roomOptions.port = 0;
    roomOptions.maxPeers = 64;  // this machine's own players
    if (!rooms_->start(roomOptions, error)) {
        modules_->stop();
        error = "room service: " + error;
        return false;
    }
    return true;
}

void EmbeddedServer::stop() {
    rooms_->stop();
    modules_->stop();
}
bool EmbeddedServer::running() const { return modules_->running(); }
std::string EmbeddedServer::baseUrl() const { return modules_->baseUrl(); }
std::string EmbeddedServer::configUrl() const { return modules_->configUrl(); }
int EmbeddedServer::roomsPort() const { return rooms_->running() ? rooms_->port() : 0; }

}  // namespace server
