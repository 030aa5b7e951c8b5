// airstrafe rooms list [--server HOST:PORT] [--timeout S]
// Prints the lobby's room list of this game version as one JSON array:
// [{"name", "players", "max", "map", "password", "locked"}], "map" being the
// room's "map" property ("" without one; the service never passes a
// password on in it), "password" and "locked" both whether the room asks
// one. No password itself is ever printed: only the service knows it.
// Default server: the settings' room service, or the built-in one when the
// settings name no server (its lobby starts empty). Exit codes: 0 done, 1 the
// service cannot be reached, 2 bad arguments.
#include "app/ClientSession.h"
#include "app/CommandRegistry.h"
#include "core/Settings.h"
#include "multiplayer/RoomModel.h"
#include "platform/engine/Log.h"
#include "platform/engine/PumpUntil.h"
#include "platform/rooms/OnlineRoomClient.h"
#include "platform/services/Services.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <iostream>
#include <memory>
#include <string>

namespace {

using nlohmann::json;

// Prints the lobby's room list by joining the room service as a short-lived client. listRooms
// picks the address from --server or the settings, connects, then polls until its Listener has
// seen a list, a failure is reported or the time runs out. The Listener only records that
// something happened; the rooms themselves are read from the client afterwards. splitHostPort
// checks and splits the address given by hand.
bool splitHostPort(const std::string& text, std::string& host, int& port) {
    // The last colon separates the port, so a host may contain colons: "::1:5055" gives host "::1"
    // and port 5055.
    const auto colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == text.size()) return false;
    const std::string digits = text.substr(colon + 1);
    // Five digits at most keep std::stoi from overflowing, and digits only rules out signs and
    // blanks. "99999" passes here and is refused by the range check below.
    if (digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos) return false;
    host = text.substr(0, colon);
    port = std::stoi(digits);
    return port > 0 && port <= 65535;
}

int listRooms(const std::string& server, double timeoutSeconds) {
    engine::log::setStderr(false);  // stdout is JSON
    app::ServicesSession session({.parts = app::ServiceParts::Backend, .builtInBackend = server.empty()});
    if (std::string error; !session.open(error)) {
        std::cerr << "rooms list: " << error << "\n";
        return 1;
    }
    std::string host = core::settings().services.roomHost;
    int port = core::settings().services.roomPort;
    if (!server.empty() && !splitHostPort(server, host, port)) {
        std::cerr << "rooms list: --server wants HOST:PORT, got \"" << server << "\"\n";
        return 2;
    }
    struct Listener : rooms::RoomCallbacks {
        bool listed = false;
        std::string failed;
        void onRoomListUpdate(const std::vector<rooms::RoomInfo>&) override { listed = true; }
        void onConnectionFailed(const std::string& r) override { failed = r; }
        void onDisconnected(const std::string& r) override { failed = r; }
    } listener;
    rooms::OnlineRoomClient client(rooms::OnlineSettings{.host = host, .port = port, .spawnRemoteObjects = false});
    rooms::Subscription sub = client.subscribe(listener);
    client.setNickName("rooms-list");
    client.connectUsingSettings(multiplayer::kGameVersion);
    auto poll = [&client] {
        client.poll();
        services::mainThread().flush();
    };
    engine::pumpUntil(poll, [&listener] { return listener.listed || !listener.failed.empty(); }, timeoutSeconds,
                      std::chrono::milliseconds(5));
    if (!listener.listed) {
        std::cerr << "rooms list: " << host << ":" << port << ": "
                  << (listener.failed.empty() ? "no answer in time" : listener.failed) << "\n";
        return 1;
    }
    json out = json::array();
    for (const auto& room : client.roomList()) {
        auto map = room.customProperties.find(multiplayer::kMapProperty);
        out.push_back({{"name", room.name},
                       {"players", room.playerCount},
                       {"max", room.maxPlayers},
                       {"map", map == room.customProperties.end() ? std::string() : map->second},
                       {"password", room.hasPassword},
                       {"locked", room.hasPassword}});
    }
    std::cout << out.dump(-1, ' ', false, json::error_handler_t::replace) << std::endl;
    client.disconnect();
    client.poll();
    return 0;
}

// The starting value of timeout, 10 seconds, is also the default shown in the help.
const app::CommandRegistrar registrar("rooms", [](CLI::App& parent, int& exitCode) {
    CLI::App* rooms = parent.add_subcommand("rooms", "Look at the room service");
    rooms->require_subcommand(1);
    auto server = std::make_shared<std::string>();
    auto timeout = std::make_shared<double>(10.0);
    CLI::App* list = rooms->add_subcommand("list", "Print the lobby's rooms as one JSON array");
    list->add_option("--server", *server, "room service HOST:PORT (default: the settings')");
    list->add_option("--timeout", *timeout, "seconds to wait for the list")->capture_default_str();
    list->callback([server, timeout, &exitCode] { exitCode = listRooms(*server, *timeout); });
});

}  // namespace
