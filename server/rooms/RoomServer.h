// The room service of airstrafe-server on ENet, on a thread of its own:
// versioned lobbies with their room lists, rooms with properties, players,
// networked objects, remote calls and position sync, the server time, and
// the chat channels. The wire format is platform/rooms/PROTOCOL.md.
//
// Trust: a message's sender is the ENet peer it came from, never a field;
// every rule is checked here, every refusal is logged (never a password)
// and answered, and a peer that floods or keeps breaking rules is
// disconnected while everyone else is served as before.
//
//     server::RoomServer rooms;
//     if (!rooms.start({.host = "0.0.0.0", .port = 8471}, error)) ...
//     rooms.port();   // the bound port (useful with port 0)
//     rooms.stop();   // also the destructor
#pragma once

#include "server/rooms/PeerGuard.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

namespace server {

inline constexpr int kDefaultRoomsPort = 8471;

struct RoomServerOptions {
    std::string host = "127.0.0.1";
    int port = kDefaultRoomsPort;  // 0: any free port
    std::size_t maxPeers = 4000;   // ENet's own ceiling is 4095 per host
    int maxRoomPlayers = 500;      // the ceiling for "no limit" and for any asked limit
    std::size_t maxRooms = 10000;
    std::size_t chatHistory = 50;  // lines kept per chat channel
    int tickMicroseconds = 10000;  // one receive-and-send round per tick: +10 ms at most, few datagrams
    // The UDP socket's receive and send buffers. Peers keep sending while
    // the thread sleeps out its round; what does not fit is lost. 0: 2 KiB
    // per peer served (8 MiB at 4000), at least 256 KiB.
    std::size_t socketBufferBytes = 0;
    // One lobby across room servers: the shared PostgreSQL database
    // (postgresql://...) that holds the room directory, "" for none.
    std::string directoryUrl;
    // HOST:PORT the other servers send clients to for this server's rooms
    // (default: host:port bound, which must then be reachable by clients).
    std::string publicAddress;
    double directoryHeartbeatSeconds = 1.0;
    double directoryStaleSeconds = 4.0;
    // ENet's throttle drops unreliable messages to a peer whose round trip
    // grows: right for phones on bad links, wrong for a load test where one
    // thread stands in for many devices.
    bool thinUnreliableOnSlowLinks = true;
    GuardLimits guard;
};

// Live figures, readable from any thread.
struct RoomServerStats {
    std::atomic<std::uint64_t> received{0};
    std::atomic<std::uint64_t> delivered{0};  // messages handed to peers (one per receiver)
    std::atomic<std::uint64_t> refused{0};
    std::atomic<std::uint64_t> kicked{0};
    std::atomic<std::uint64_t> peers{0};
    std::atomic<std::uint64_t> rooms{0};
    std::atomic<double> cpuSeconds{0.0};  // the service thread's own CPU time
    std::atomic<std::uint64_t> receiveDrops{0};        // datagrams the kernel dropped for a full receive buffer
    std::atomic<std::uint64_t> receiveBufferBytes{0};  // as the kernel reports it
    std::atomic<bool> directoryUp{false};
    std::atomic<std::uint64_t> remoteRooms{0};  // rooms of other servers in the lobbies
    std::atomic<std::uint64_t> redirected{0};   // joins sent to another server
};

class RoomServer {
public:
    RoomServer();
    ~RoomServer();
    RoomServer(const RoomServer&) = delete;
    RoomServer& operator=(const RoomServer&) = delete;

    bool start(const RoomServerOptions& options, std::string& error);
    void stop();
    bool running() const { return thread_.joinable(); }
    int port() const { return port_; }
    // What socketBufferBytes becomes for `maxPeers`.
    static std::size_t socketBufferFor(const RoomServerOptions& options);
    std::string host() const { return options_.host; }
    const RoomServerStats& stats() const { return stats_; }

    struct State;  // the service's own, touched by its thread alone

private:
    void run();

    RoomServerOptions options_;
    std::unique_ptr<State> state_;
    std::thread thread_;
    std::atomic<bool> stopping_{false};
    int port_ = 0;
    RoomServerStats stats_;
};

}  // namespace server
