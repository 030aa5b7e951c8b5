// The backend inside the client: with no server address configured, the
// client runs the server modules on a free loopback port, with its data in
// the user's data folder, so a fresh install has configuration and server
// time, rooms and chat without any set-up. Start and stop are symmetric; the destructor
// stops.
#pragma once

#include <memory>
#include <string>

namespace server {

class ServerModules;
class RoomServer;

class EmbeddedServer {
public:
    EmbeddedServer();
    ~EmbeddedServer();
    EmbeddedServer(const EmbeddedServer&) = delete;
    EmbeddedServer& operator=(const EmbeddedServer&) = delete;

    // Serves `dataDir` on 127.0.0.1 at a free port. False with `error` set.
    bool start(const std::string& dataDir, std::string& error);
    void stop();
    bool running() const;

    std::string baseUrl() const;    // "http://127.0.0.1:PORT"
    std::string configUrl() const;  // baseUrl() + "/configurations/configs.bcf"
    int roomsPort() const;          // the room service (UDP) on 127.0.0.1; 0 when stopped

private:
    std::unique_ptr<ServerModules> modules_;
    std::unique_ptr<RoomServer> rooms_;
};

}  // namespace server
