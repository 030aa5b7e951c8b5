// The room service's transport: reliable and unreliable messages between
// one host and its peers over UDP. ENet does the work behind this small
// interface (EnetTransport.cpp), so the server and the client never include
// ENet headers and could move to another transport alone.
//
// Peers are plain numbers that are never reused while the host lives; a
// number of a peer that has gone is simply ignored.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace rooms::net {

using PeerId = std::uint32_t;

struct Event {
    enum class Kind { None, Connected, Disconnected, Received };
    Kind kind = Kind::None;
    PeerId peer = 0;
    std::uint8_t channel = 0;
    bool reliable = true;  // how a received message was sent
    std::vector<std::uint8_t> data;
    std::uint32_t code = 0;  // the other side's reason on Disconnected
};

struct HostLimits {
    std::size_t maxPeers = 1;
    std::size_t channels = 3;
    std::size_t maxPacketBytes = 4096;       // larger incoming packets are dropped by the transport
    std::size_t maxWaitingBytes = 64 * 1024;  // per peer, received but not yet handed over
    // ENet thins unreliable sends when a peer's round trip grows; load
    // tools that stand in for many devices turn that off.
    bool thinUnreliableOnSlowLinks = true;
    // The socket's kernel buffers (receive and send); 0 keeps the system's
    // default. A busy server's receive buffer fills while its thread sleeps
    // out a round: what does not fit is dropped by the kernel.
    std::size_t socketBufferBytes = 0;
};

// What the kernel says of the host's socket.
struct SocketFigures {
    std::size_t receiveBufferBytes = 0;  // as the kernel counts them (twice what was asked)
    std::size_t sendBufferBytes = 0;
    std::uint64_t drops = 0;  // datagrams dropped for a full receive buffer, since the socket opened
};

class Host {
public:
    virtual ~Host() = default;

    // Waits up to `timeoutMs` for one event (0: only what is there).
    virtual bool service(Event& out, int timeoutMs) = 0;
    virtual void send(PeerId peer, std::uint8_t channel, const std::vector<std::uint8_t>& data, bool reliable) = 0;
    // One encoded packet to many peers (the packet is built once).
    virtual void sendMany(const std::vector<PeerId>& peers, std::uint8_t channel, const std::vector<std::uint8_t>& data,
                          bool reliable) = 0;
    // Starts a connection; the Connected event follows. 0 when it cannot start.
    virtual PeerId connect(const std::string& host, int port) = 0;
    // Polite disconnect (queued data goes first); `code` reaches the other side.
    virtual void disconnect(PeerId peer, std::uint32_t code) = 0;
    // At once, without waiting for the other side.
    virtual void disconnectNow(PeerId peer, std::uint32_t code) = 0;
    virtual void flush() = 0;
    virtual int port() const = 0;
    virtual std::string address(PeerId peer) const = 0;  // "a.b.c.d:port"
    virtual double roundTripSeconds(PeerId peer) const = 0;
    virtual SocketFigures socketFigures() const { return {}; }
};

// A server host bound to host:port (port 0: any free port). nullptr with
// `error` set when it cannot bind.
std::unique_ptr<Host> listen(const std::string& host, int port, const HostLimits& limits, std::string& error);
// A client host that can connect to servers.
std::unique_ptr<Host> clientHost(const HostLimits& limits, std::string& error);

}  // namespace rooms::net
