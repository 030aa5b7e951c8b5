// Transport over ENet. Peer numbers live in ENetPeer::data (as an integer,
// not a pointer) so a stale number never reaches a freed peer.
#include "platform/rooms/detail/Transport.h"

#include <enet/enet.h>
#include <linux/sock_diag.h>
#include <sys/socket.h>

#include <algorithm>
#include <unordered_map>

namespace rooms::net {
namespace {

// A peer that stops answering is given up after a few seconds, not ENet's 30.
constexpr enet_uint32 kTimeoutMinMs = 3000;
constexpr enet_uint32 kTimeoutMaxMs = 10000;

// The static runs enet_initialize() on the first call only and keeps its result, so a failure then
// is reported to each later caller too.
bool initialiseOnce() {
    static const bool ok = enet_initialize() == 0;
    return ok;
}

class EnetHost final : public Host {
public:
    EnetHost(ENetHost* host, const HostLimits& limits) : host_(host), thin_(limits.thinUnreliableOnSlowLinks) {
        host_->maximumPacketSize = limits.maxPacketBytes;
        host_->maximumWaitingData = limits.maxWaitingBytes;
        if (limits.socketBufferBytes > 0) sizeBuffers(limits.socketBufferBytes);
    }
    ~EnetHost() override {
        for (auto& [id, peer] : peers_) enet_peer_reset(peer);
        enet_host_destroy(host_);
    }

    bool service(Event& out, int timeoutMs) override {
        out = Event{};
        ENetEvent e;
        // Events already received go first: enet_host_service also sends
        // every peer's queue, which per event would cost a datagram per
        // peer per message instead of one per peer per round.
        int got = enet_host_check_events(host_, &e);
        if (got <= 0) got = enet_host_service(host_, &e, static_cast<enet_uint32>(timeoutMs < 0 ? 0 : timeoutMs));
        if (got <= 0) return false;
        switch (e.type) {
            case ENET_EVENT_TYPE_CONNECT: {
                PeerId id = idOf(e.peer);
                if (id == 0) id = adopt(e.peer);
                configure(e.peer);
                out.kind = Event::Kind::Connected;
                out.peer = id;
                out.code = e.data;
                return true;
            }
            case ENET_EVENT_TYPE_DISCONNECT: {
                out.kind = Event::Kind::Disconnected;
                out.peer = idOf(e.peer);
                out.code = e.data;
                forget(e.peer);
                return out.peer != 0;
            }
            case ENET_EVENT_TYPE_RECEIVE: {
                out.kind = Event::Kind::Received;
                out.peer = idOf(e.peer);
                out.channel = e.channelID;
                out.reliable = (e.packet->flags & ENET_PACKET_FLAG_RELIABLE) != 0;
                out.data.assign(e.packet->data, e.packet->data + e.packet->dataLength);
                enet_packet_destroy(e.packet);
                return out.peer != 0;
            }
            case ENET_EVENT_TYPE_NONE: break;
        }
        return false;
    }

    void send(PeerId peer, std::uint8_t channel, const std::vector<std::uint8_t>& data, bool reliable) override {
        ENetPeer* p = find(peer);
        if (!p) return;
        ENetPacket* packet = enet_packet_create(data.data(), data.size(), reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
        // enet_peer_send takes over the packet only when it succeeds; after a failure it must be
        // freed here.
        if (packet && enet_peer_send(p, channel, packet) != 0) enet_packet_destroy(packet);
    }

    void sendMany(const std::vector<PeerId>& peers, std::uint8_t channel, const std::vector<std::uint8_t>& data,
                  bool reliable) override {
        if (peers.empty()) return;
        // One packet is shared by all receivers, and queueing it for a peer adds to its reference
        // count. An unfragmented packet for three peers, one of them unknown, ends at 2 if both
        // sends succeed.
        ENetPacket* packet = enet_packet_create(data.data(), data.size(), reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
        if (!packet) return;
        for (PeerId id : peers)
            if (ENetPeer* p = find(id)) enet_peer_send(p, channel, packet);
        // ENet frees a packet once no peer holds it; one nobody took is ours.
        if (packet->referenceCount == 0) enet_packet_destroy(packet);
    }

    PeerId connect(const std::string& host, int port) override {
        ENetAddress address;
        if (enet_address_set_host(&address, host.c_str()) != 0) return 0;
        address.port = static_cast<enet_uint16>(port);
        ENetPeer* p = enet_host_connect(host_, &address, host_->channelLimit, 0);
        if (!p) return 0;
        // The throttle is set once connected (it is a message to the other side).
        enet_peer_timeout(p, 0, kTimeoutMinMs, kTimeoutMaxMs);
        // Returned before the handshake is done: success comes later as Connected and failure as
        // Disconnected, both with this number.
        return adopt(p);
    }

    void disconnect(PeerId peer, std::uint32_t code) override {
        // Packets already queued still go out first, and the number stays valid until the
        // Disconnected event.
        if (ENetPeer* p = find(peer)) enet_peer_disconnect_later(p, code);
    }

    void disconnectNow(PeerId peer, std::uint32_t code) override {
        if (ENetPeer* p = find(peer)) {
            enet_peer_disconnect_now(p, code);
            // ENet raises no local event after an immediate disconnect, so the number is dropped
            // here.
            forget(p);
        }
    }

    void flush() override { enet_host_flush(host_); }

    int port() const override {
        ENetAddress a;
        // Asks the socket instead of repeating the requested port, so that after listening on port
        // 0 the one the system picked is returned.
        if (enet_socket_get_address(host_->socket, &a) != 0) return 0;
        return a.port;
    }

    std::string address(PeerId peer) const override {
        ENetPeer* p = find(peer);
        if (!p) return {};
        char ip[64] = {0};
        enet_address_get_host_ip(&p->address, ip, sizeof ip);
        return std::string(ip) + ":" + std::to_string(p->address.port);
    }

    double roundTripSeconds(PeerId peer) const override {
        ENetPeer* p = find(peer);
        // ENet counts in milliseconds: 50 becomes 0.05.
        return p ? p->roundTripTime / 1000.0 : 0.0;
    }

    SocketFigures socketFigures() const override {
        SocketFigures f;
        int value = 0;
        socklen_t size = sizeof value;
        if (::getsockopt(host_->socket, SOL_SOCKET, SO_RCVBUF, &value, &size) == 0) f.receiveBufferBytes = value;
        size = sizeof value;
        if (::getsockopt(host_->socket, SOL_SOCKET, SO_SNDBUF, &value, &size) == 0) f.sendBufferBytes = value;
        std::uint32_t memory[SK_MEMINFO_VARS] = {0};
        size = sizeof memory;
        if (::getsockopt(host_->socket, SOL_SOCKET, SO_MEMINFO, memory, &size) == 0 && size > SK_MEMINFO_DROPS * 4)
            f.drops = memory[SK_MEMINFO_DROPS];
        return f;
    }

private:
    // Past net.core.rmem_max/wmem_max only with CAP_NET_ADMIN (the FORCE
    // options); otherwise the kernel caps the plain ones silently.
    void sizeBuffers(std::size_t bytes) const {
        const int value = static_cast<int>(std::min<std::size_t>(bytes, 1u << 30));
        if (::setsockopt(host_->socket, SOL_SOCKET, SO_RCVBUFFORCE, &value, sizeof value) != 0)
            ::setsockopt(host_->socket, SOL_SOCKET, SO_RCVBUF, &value, sizeof value);
        if (::setsockopt(host_->socket, SOL_SOCKET, SO_SNDBUFFORCE, &value, sizeof value) != 0)
            ::setsockopt(host_->socket, SOL_SOCKET, SO_SNDBUF, &value, sizeof value);
    }

    static PeerId idOf(ENetPeer* p) { return static_cast<PeerId>(reinterpret_cast<std::uintptr_t>(p->data)); }
    PeerId adopt(ENetPeer* p) {
        PeerId id = ++lastId_;
        // 0 stands for no peer, so the counter passes over it when it wraps.
        if (id == 0) id = ++lastId_;
        p->data = reinterpret_cast<void*>(static_cast<std::uintptr_t>(id));
        peers_[id] = p;
        return id;
    }
    void forget(ENetPeer* p) {
        peers_.erase(idOf(p));
        // ENet reuses its peer slots; a number left behind would make the next connection there
        // look already adopted.
        p->data = nullptr;
    }
    ENetPeer* find(PeerId id) const {
        auto it = peers_.find(id);
        return it == peers_.end() ? nullptr : it->second;
    }

    void configure(ENetPeer* p) const {
        enet_peer_timeout(p, 0, kTimeoutMinMs, kTimeoutMaxMs);
        // With a deceleration of 0 ENet does not lower the throttle when round trips get slower,
        // so unreliable packets are not dropped on that account.
        if (!thin_) enet_peer_throttle_configure(p, ENET_PEER_PACKET_THROTTLE_INTERVAL, ENET_PEER_PACKET_THROTTLE_SCALE, 0);
    }

    ENetHost* host_;
    bool thin_;
    std::unordered_map<PeerId, ENetPeer*> peers_;
    PeerId lastId_ = 0;
};

}  // namespace

std::unique_ptr<Host> listen(const std::string& host, int port, const HostLimits& limits, std::string& error) {
    if (!initialiseOnce()) {
        error = "cannot initialise ENet";
        return nullptr;
    }
    ENetAddress address;
    if (host.empty() || host == "0.0.0.0") {
        address.host = ENET_HOST_ANY;
    } else if (enet_address_set_host_ip(&address, host.c_str()) != 0 && enet_address_set_host(&address, host.c_str()) != 0) {
        error = "cannot resolve \"" + host + "\"";
        return nullptr;
    }
    address.port = static_cast<enet_uint16>(port);
    // The two zeros set no bandwidth limit in either direction.
    ENetHost* h = enet_host_create(&address, limits.maxPeers, limits.channels, 0, 0);
    if (!h) {
        error = "cannot bind UDP " + host + ":" + std::to_string(port) + " (in use?)";
        return nullptr;
    }
    return std::make_unique<EnetHost>(h, limits);
}

std::unique_ptr<Host> clientHost(const HostLimits& limits, std::string& error) {
    if (!initialiseOnce()) {
        error = "cannot initialise ENet";
        return nullptr;
    }
    // Without an address the host accepts no incoming connections; it can only dial out.
    ENetHost* h = enet_host_create(nullptr, limits.maxPeers, limits.channels, 0, 0);
    if (!h) {
        error = "cannot open a UDP socket";
        return nullptr;
    }
    return std::make_unique<EnetHost>(h, limits);
}

}  // namespace rooms::net
