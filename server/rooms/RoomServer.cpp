#include "server/rooms/RoomServer.h"

#include "platform/engine/Log.h"
#include "platform/rooms/Protocol.h"
#include "platform/rooms/detail/Transport.h"
#include "server/rooms/ChatChannels.h"
#include "server/rooms/CleanText.h"
#include "server/rooms/GameRules.h"
#include "server/rooms/PasswordTries.h"
#include "server/rooms/RoomDirectory.h"
#include "server/rooms/RoomSession.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>

namespace server {

using namespace rooms::protocol;
using rooms::net::PeerId;

namespace {

// Disconnect codes a client can show.
constexpr std::uint32_t kCodeKicked = 1;
constexpr std::uint32_t kCodeShutdown = 2;

// Strike weights: dropping one flooded message is light, a forged or
// malformed message is heavy, guessing passwords is heavier.
constexpr double kStrikeFlood = 1.0;
constexpr double kStrikeRuleBreak = 10.0;
constexpr double kStrikePassword = 10.0;
constexpr double kStrikeNotYours = 5.0;  // a write or call that is another's to make

// After its own finish a racer restarts the countdown ("val", "map").
constexpr double kFinisherWriteSeconds = 5.0;

constexpr int kViewIdsPerActor = 1000;  // as the client numbers them
constexpr std::size_t kMaxObjectsPerPeer = 8;    // the game makes one
constexpr std::size_t kRoomListBytes = 60 * 1024;  // below the transport's packet ceiling
constexpr std::size_t kJoinedBytes = 48 * 1024;    // a Joined message; the rest follows in pieces
constexpr double kLobbyUpdateSeconds = 0.25;        // lobby changes go out at most this often
constexpr std::size_t kChangesPerMessage = 200;     // rooms in one RoomListChanges
constexpr int kMaxActor = 2'000'000;                // actor x 1000 + n stays an int
constexpr std::size_t kMaxMovesPerMessage = 24;     // about one datagram

// Drives intervals, guard refills and lobby pacing, because a steady clock does not jump when the
// system time is adjusted. Its value means nothing to peers, so messages carry serverClock
// instead.
double steadyNow() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// The time every peer reads: wall-clock seconds, so that several room
// servers agree too.
double serverClock() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

// Reads the clock of the calling thread, so it gives the service's CPU use only when called from
// run.
double threadCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + ts.tv_nsec / 1e9;
}

struct PasswordHash {
    unsigned char salt[16] = {0};
    unsigned char digest[32] = {0};
    bool set = false;
};

// Writes SHA-256 of the salt followed by the password, so equal passwords in two rooms give
// different digests when the salts differ. The out parameter is really a pointer and must have
// room for 32 bytes.
void hashInto(const PasswordHash& base, const std::string& password, unsigned char out[32]) {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    unsigned int len = 0;
    EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr);
    EVP_DigestUpdate(ctx, base.salt, sizeof base.salt);
    EVP_DigestUpdate(ctx, password.data(), password.size());
    EVP_DigestFinal_ex(ctx, out, &len);
    EVP_MD_CTX_free(ctx);
}

// An empty password leaves set false, which matches and infoOf both read as a room without a
// password.
PasswordHash makeHash(const std::string& password) {
    PasswordHash h;
    if (password.empty()) return h;
    RAND_bytes(h.salt, sizeof h.salt);
    hashInto(h, password, h.digest);
    h.set = true;
    return h;
}

// As the directory carries it: hex of salt then digest.
std::string hexOf(const PasswordHash& h) {
    if (!h.set) return {};
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char b : h.salt) out += {digits[b >> 4], digits[b & 15]};
    for (unsigned char b : h.digest) out += {digits[b >> 4], digits[b & 15]};
    return out;
}

PasswordHash hashFromHex(const std::string& hex) {
    PasswordHash h;
    if (hex.size() != 2 * (sizeof h.salt + sizeof h.digest)) return h;
    const auto nibble = [](char c) { return c >= 'a' ? c - 'a' + 10 : c - '0'; };
    for (std::size_t i = 0; i < sizeof h.salt + sizeof h.digest; ++i) {
        const auto byte = static_cast<unsigned char>(nibble(hex[2 * i]) * 16 + nibble(hex[2 * i + 1]));
        if (i < sizeof h.salt) h.salt[i] = byte;
        else h.digest[i - sizeof h.salt] = byte;
    }
    h.set = true;
    return h;
}

// A room without a password accepts whatever the joiner sent. Otherwise the guess is hashed with
// the room's own salt, and CRYPTO_memcmp takes the same time wherever the digests differ.
bool matches(const PasswordHash& h, const std::string& password) {
    if (!h.set) return true;
    unsigned char d[32];
    hashInto(h, password, d);
    return CRYPTO_memcmp(d, h.digest, sizeof d) == 0;
}

std::string quoted(const std::string& s) { return "\"" + s + "\""; }

}  // namespace

// --- State ----------------------------------------------------------------------

struct Room;

struct Peer {
    PeerId id = 0;
    std::string address;
    bool greeted = false;
    PeerKind kind = PeerKind::Rooms;
    std::string version;
    std::string nickname;
    int actor = 0;
    Room* room = nullptr;
    std::string chatKey;  // "" when in no channel
    PeerGuard guard;
    PeerGuard acts{GuardLimits{.rate = rules::kActRate, .burst = rules::kActBurst}};  // calls that move another player
    bool warnedFlood = false;
    double finishedAt = -1e9;  // the last accepted "RaceFinish" naming itself
    bool entering = false;     // waiting for the directory's word on a new room's name
};

struct Room {
    std::string version;
    std::string name;
    bool open = true;
    bool visible = true;
    int maxPlayers = 0;
    rooms::Properties properties;
    std::vector<std::string> listed;
    PasswordHash password;
    PeerId creator = 0;
    std::vector<PeerId> members;  // in the order they entered
    std::map<int, ObjectState> objects;
    std::vector<Motion> moves;  // this round's, sent together at its end
};

struct RoomServer::State {
    std::unique_ptr<rooms::net::Host> host;
    std::unordered_map<PeerId, Peer> peers;
    std::map<std::string, std::unique_ptr<Room>> rooms;      // version + '\n' + name
    std::map<std::string, std::set<PeerId>> lobbies;         // version -> peers in its lobby
    std::map<std::string, std::set<std::string>> lobbyDirty;  // version -> rooms changed since the last send
    std::map<std::string, std::map<std::string, rooms::RoomInfo>> lobbyListed;  // what each lobby was told last
    std::map<std::string, double> lobbyLastSent;
    PasswordTries passwordTries;
    double lastPrune = 0.0;
    ChatChannels chat;
    std::vector<Room*> movedRooms;  // rooms with moves this round
    std::unique_ptr<RoomDirectory> directory;
    std::map<std::string, RemoteRoom> remote;  // other servers' rooms, by roomKey
    std::uint64_t remoteGeneration = 0;
    struct PendingCreate {
        PeerId peer = 0;
        Msg request = Msg::Create;
        std::string name;
        rooms::RoomOptions options;
        std::string password;
        double askedAt = 0.0;
    };
    std::map<std::uint64_t, PendingCreate> pendingCreates;  // by claim
    std::uint64_t lastClaim = 0;
    double lastPublish = -1e9;
    int lastActor = 0;
    double now = 0.0;

    explicit State(std::size_t chatHistory) : chat(chatHistory) {}
};

namespace {

std::string roomKey(const std::string& version, const std::string& name) { return version + '\n' + name; }

bool sameListing(const rooms::RoomInfo& a, const rooms::RoomInfo& b) {
    return a.name == b.name && a.playerCount == b.playerCount && a.maxPlayers == b.maxPlayers && a.isOpen == b.isOpen &&
           a.isVisible == b.isVisible && a.customProperties == b.customProperties && a.hasPassword == b.hasPassword;
}

// The master of a room: its creator while present, else the member present longest.
PeerId masterOf(const Room& room) {
    if (room.members.empty()) return 0;
    if (std::find(room.members.begin(), room.members.end(), room.creator) != room.members.end()) return room.creator;
    return room.members.front();
}

}  // namespace

RoomServer::RoomServer() = default;
// Stopping here joins the thread; destroying a std::thread that is still joinable would end the
// program.
RoomServer::~RoomServer() { stop(); }

bool RoomServer::start(const RoomServerOptions& options, std::string& error) {
    if (running()) return true;
    options_ = options;
    rooms::net::HostLimits limits;
    limits.maxPeers = std::clamp<std::size_t>(options.maxPeers, 1, 4095);
    limits.channels = kChannelCount;
    // Peers send small messages; the ceiling only has to fit the largest
    // answer the server itself sends (a room list).
    limits.maxPacketBytes = 64 * 1024;
    limits.maxWaitingBytes = 128 * 1024;
    limits.socketBufferBytes = socketBufferFor(options);
    limits.thinUnreliableOnSlowLinks = options.thinUnreliableOnSlowLinks;
    auto host = rooms::net::listen(options.host, options.port, limits, error);
    if (!host) return false;
    port_ = host->port();
    const auto figures = host->socketFigures();
    stats_.receiveBufferBytes = figures.receiveBufferBytes;
    stats_.receiveDrops = 0;
    // The kernel reports twice what it grants; less than asked means the
    // system's ceiling (net.core.rmem_max) cut it.
    const std::string sizes = "receive buffer " + std::to_string(figures.receiveBufferBytes / 2048) + " KiB, send " +
                              std::to_string(figures.sendBufferBytes / 2048) + " KiB";
    if (figures.receiveBufferBytes / 2 < limits.socketBufferBytes)
        engine::log::warn("rooms: " + sizes + ", below the " + std::to_string(limits.socketBufferBytes / 1024) +
                          " KiB asked: raise net.core.rmem_max and net.core.wmem_max or datagrams will be dropped");
    else
        engine::log::info("rooms: " + sizes);
    state_ = std::make_unique<State>(options.chatHistory);
    state_->host = std::move(host);
    if (!options.directoryUrl.empty()) {
        const std::string address =
            options.publicAddress.empty() ? options.host + ":" + std::to_string(port_) : options.publicAddress;
        if (options.publicAddress.empty() && (options.host == "0.0.0.0" || options.host.empty()))
            engine::log::warn("rooms: no public address for the directory: other servers send clients to " + address);
        state_->directory = std::make_unique<RoomDirectory>();
        state_->directory->start({.url = options.directoryUrl,
                                  .address = address,
                                  .heartbeatSeconds = options.directoryHeartbeatSeconds,
                                  .staleSeconds = options.directoryStaleSeconds});
    }
    stopping_ = false;
    thread_ = std::thread([this] { run(); });
    engine::log::info("rooms: serving on udp://" + options.host + ":" + std::to_string(port_));
    return true;
}

std::size_t RoomServer::socketBufferFor(const RoomServerOptions& options) {
    if (options.socketBufferBytes > 0) return options.socketBufferBytes;
    return std::max<std::size_t>(256 * 1024, options.maxPeers * 2048);
}

void RoomServer::stop() {
    if (!thread_.joinable()) return;
    stopping_ = true;
    thread_.join();
    if (state_->directory) state_->directory->stop();
    state_.reset();
    engine::log::info("rooms: stopped");
}

// --- The service loop -------------------------------------------------------------

namespace {

class Service {
public:
    // Thrown by kick to unwind out of handlers whose Peer reference has just been destroyed. Only
    // onReceived catches it, so kick must not be reached from elsewhere.
    struct Kicked {};

    Service(RoomServer::State& s, const RoomServerOptions& o, RoomServerStats& stats) : s_(s), o_(o), stats_(stats) {}

    void onConnected(PeerId id) {
        Peer& p = s_.peers[id];
        p.id = id;
        p.address = s_.host->address(id);
        // The guard starts at the current time; with the default of 0 the first refill would count
        // all the seconds of the steady clock as elapsed.
        p.guard = PeerGuard(o_.guard, s_.now);
        stats_.peers = s_.peers.size();
    }

    // An id that is not found is ignored, which covers a peer that kick has already erased.
    // Otherwise drop runs first, while the peer entry it works on still exists.
    void onDisconnected(PeerId id) {
        auto it = s_.peers.find(id);
        if (it == s_.peers.end()) return;
        drop(it->second);
        engine::log::info("rooms: peer " + std::to_string(id) + " (" + it->second.address + ") disconnected");
        s_.peers.erase(it);
        stats_.peers = s_.peers.size();
    }

    void onReceived(PeerId id, const std::vector<std::uint8_t>& data, std::uint8_t channel, bool reliable) {
        auto it = s_.peers.find(id);
        if (it == s_.peers.end()) return;
        Peer& p = it->second;
        ++stats_.received;
        try {
            if (!p.guard.take(s_.now)) {
                if (!p.warnedFlood) {
                    engine::log::warn("rooms: refused: peer " + std::to_string(id) + " sends too fast; dropping its messages");
                    p.warnedFlood = true;
                }
                ++stats_.refused;
                if (p.guard.strike(s_.now, kStrikeFlood)) kick(p, "flooding");
                return;
            }
            try {
                if (data.size() > kMaxClientMessageBytes)
                    throw ProtocolError("message of " + std::to_string(data.size()) + " bytes");
                Reader r(data.data(), data.size(), kMaxClientMessageBytes);
                channel_ = channel < kChannelCount ? channel : static_cast<std::uint8_t>(kControl);
                reliable_ = reliable;
                dispatch(p, r);
            } catch (const ProtocolError& e) {
                breakRule(p, Msg::Hello, std::string("malformed message: ") + e.what(), kStrikeRuleBreak, false);
            }
        } catch (const Kicked&) {
            // the peer is gone; nothing more to do
        }
    }

    // Lobbies hear what changed, at most every kLobbyUpdateSeconds per
    // version: the rooms whose listing differs from what they were told
    // and the names of rooms that went. A peer entering a lobby gets the
    // whole list once; changes after that are never whole lists.
    void tick() {
        for (auto it = s_.lobbyDirty.begin(); it != s_.lobbyDirty.end();) {
            const std::string& version = it->first;
            if (s_.now - s_.lobbyLastSent[version] < kLobbyUpdateSeconds) {
                ++it;
                continue;
            }
            sendLobbyChanges(version, it->second);
            s_.lobbyLastSent[version] = s_.now;
            it = s_.lobbyDirty.erase(it);
        }
        if (s_.directory) directoryTick();
        if (s_.now - s_.lastPrune > 10.0) {
            s_.passwordTries.prune(s_.now);
            s_.lastPrune = s_.now;
        }
    }

    // Disconnects are queued for each peer and then flushed, since no further round will send them
    // before stop destroys the host.
    void shutdown() {
        for (auto& [id, p] : s_.peers) s_.host->disconnect(id, kCodeShutdown);
        s_.host->flush();
    }

private:
    // --- Answers ---
    void send(const Peer& p, Writer& w, std::uint8_t channel = kControl) {
        s_.host->send(p.id, channel, w.bytes(), true);
        ++stats_.delivered;
    }
    void sendTo(const std::vector<PeerId>& to, Writer& w, std::uint8_t channel = kControl, bool reliable = true) {
        if (to.empty()) return;
        s_.host->sendMany(to, channel, w.bytes(), reliable);
        stats_.delivered += to.size();
    }
    std::vector<PeerId> membersBut(const Room& room, PeerId except) const {
        std::vector<PeerId> out;
        out.reserve(room.members.size());
        for (PeerId m : room.members)
            if (m != except) out.push_back(m);
        return out;
    }

    // The milder answer, for requests that fail through circumstances such as a full room: the
    // client gets the request type and a reason, but no strike.
    void refuse(const Peer& p, Msg request, const std::string& reason) {
        ++stats_.refused;
        Writer w(Msg::Refused, 2);
        w.i(static_cast<int>(request)).s(reason);
        send(p, w);
    }

    // A refused request that the rules forbid: logged, answered, counted.
    void breakRule(Peer& p, Msg request, const std::string& reason, double weight, bool answer = true) {
        engine::log::warn("rooms: refused: peer " + std::to_string(p.id) + " actor " + std::to_string(p.actor) + ": " + reason);
        if (answer) refuse(p, request, reason);
        else ++stats_.refused;
        if (p.guard.strike(s_.now, weight)) kick(p, "repeated rule breaking");
    }

    void kick(Peer& p, const std::string& why) {
        engine::log::warn("rooms: disconnecting peer " + std::to_string(p.id) + " (" + p.address + "): " + why);
        ++stats_.kicked;
        // The id is copied because p dies with the erase below, while the id is still needed. drop
        // has to run before that, so that the room's other members are told and no member list
        // keeps an id without a peer.
        const PeerId id = p.id;
        drop(p);
        s_.host->disconnectNow(id, kCodeKicked);
        s_.peers.erase(id);
        stats_.peers = s_.peers.size();
        throw Kicked{};
    }

    // Everything a peer held, on disconnect.
    void drop(Peer& p) {
        // The peer does not go back to the lobby here, as it would be sent answers and entered
        // into a set it is about to leave.
        if (p.room) leaveRoom(p, false);
        if (p.greeted && p.kind == PeerKind::Rooms) s_.lobbies[p.version].erase(p.id);
        leaveChat(p);
    }

    void dispatch(Peer& p, Reader& r) {
        const Msg type = r.type();
        if (!p.greeted && type != Msg::Hello) {
            breakRule(p, type, "a message before hello", kStrikeRuleBreak);
            return;
        }
        switch (type) {
            case Msg::Hello: return hello(p, r);
            case Msg::JoinOrCreate: return enter(p, r, true, true);
            case Msg::Create: return enter(p, r, false, true);
            case Msg::Join: return enter(p, r, true, false);
            case Msg::Leave:
                if (p.room) leaveRoom(p, true);
                return;
            case Msg::SetProperties: return setProperties(p, r);
            case Msg::SetNickname: return setNickname(p, r);
            case Msg::Instantiate: return instantiate(p, r);
            case Msg::Destroy: return destroy(p, r);
            case Msg::Rpc: return rpc(p, r);
            case Msg::Transform: return transform(p, r);
            case Msg::TimeRequest: {
                const double clientClock = r.d();
                Writer w(Msg::TimeAnswer, 2);
                w.d(clientClock).d(serverClock());
                return send(p, w);
            }
            case Msg::ChatJoin: return chatJoin(p, r);
            case Msg::ChatSend: return chatSend(p, r);
            case Msg::ChatLeave: return leaveChat(p);
            case Msg::Cast: return cast(p, r);
            case Msg::CheckPassword: return checkPassword(p, r);
            default: breakRule(p, type, "unknown message type " + std::to_string(static_cast<int>(type)), kStrikeRuleBreak);
        }
    }

    // --- Connection ---
    void hello(Peer& p, Reader& r) {
        if (p.greeted) return breakRule(p, Msg::Hello, "hello twice", kStrikeRuleBreak);
        p.version = r.s(kMaxNameBytes);
        p.nickname = cleanText(r.s(kMaxNicknameBytes), kMaxNicknameBytes);
        const std::int64_t kind = r.i();
        if (kind != 0 && kind != 1) return breakRule(p, Msg::Hello, "unknown peer kind", kStrikeRuleBreak);
        if (p.version.empty()) return breakRule(p, Msg::Hello, "no game version", kStrikeRuleBreak);
        p.kind = static_cast<PeerKind>(kind);
        p.greeted = true;
        s_.lastActor = s_.lastActor >= kMaxActor ? 1 : s_.lastActor + 1;
        p.actor = s_.lastActor;
        engine::log::info("rooms: peer " + std::to_string(p.id) + " (" + p.address + ") connected as actor " +
                          std::to_string(p.actor) + ", version " + quoted(p.version) +
                          (p.kind == PeerKind::Chat ? ", chat" : ""));
        Writer w(Msg::Welcome, 2);
        w.i(p.actor).d(serverClock());
        send(p, w);
        if (p.kind == PeerKind::Rooms) enterLobby(p);
    }

    // The newcomer gets its list at once instead of waiting for tick, which sends only when
    // something in the version changed.
    void enterLobby(Peer& p) {
        s_.lobbies[p.version].insert(p.id);
        const auto& bytes = roomList(p.version);
        s_.host->send(p.id, kControl, bytes, true);
        ++stats_.delivered;
    }

    void lobbyChanged(const std::string& version, const std::string& room) { s_.lobbyDirty[version].insert(room); }

    void sendLobbyChanges(const std::string& version, const std::set<std::string>& names) {
        auto& listed = s_.lobbyListed[version];
        std::vector<rooms::RoomInfo> changed;
        std::vector<std::string> gone;
        for (const std::string& name : names) {
            auto before = listed.find(name);
            std::optional<rooms::RoomInfo> now = listing(version, name);
            if (!now) {
                if (before != listed.end()) {
                    gone.push_back(name);
                    listed.erase(before);
                }
                continue;
            }
            rooms::RoomInfo info = std::move(*now);
            if (before != listed.end() && sameListing(before->second, info)) continue;
            listed[name] = info;
            changed.push_back(std::move(info));
        }
        auto lobby = s_.lobbies.find(version);
        if (lobby == s_.lobbies.end() || lobby->second.empty()) return;
        const std::vector<PeerId> to(lobby->second.begin(), lobby->second.end());
        for (std::size_t from = 0; from < std::max(changed.size(), gone.size()); from += kChangesPerMessage) {
            Writer w(Msg::RoomListChanges, 2);
            const std::size_t nc = from < changed.size() ? std::min(kChangesPerMessage, changed.size() - from) : 0;
            const std::size_t ng = from < gone.size() ? std::min(kChangesPerMessage, gone.size() - from) : 0;
            w.array(nc);
            for (std::size_t i = 0; i < nc; ++i) w.roomInfo(changed[from + i]);
            w.array(ng);
            for (std::size_t i = 0; i < ng; ++i) w.s(gone[from + i]);
            sendTo(to, w);
        }
    }

    // What a lobby shows of a room: this server's own, else another's from
    // the directory; nothing for an invisible or unknown one.
    std::optional<rooms::RoomInfo> listing(const std::string& version, const std::string& name) const {
        const std::string key = roomKey(version, name);
        if (auto room = s_.rooms.find(key); room != s_.rooms.end())
            return room->second->visible ? std::optional(infoOf(*room->second, true)) : std::nullopt;
        if (auto remote = s_.remote.find(key); remote != s_.remote.end() && remote->second.room.info.isVisible)
            return remote->second.room.info;
        return std::nullopt;
    }

    const std::vector<std::uint8_t>& roomList(const std::string& version) {
        std::vector<rooms::RoomInfo> list;
        std::size_t bytes = 16;
        const std::string prefix = version + '\n';
        // This server's rooms and the directory's, in name order.
        std::set<std::string> names;
        for (auto it = s_.rooms.lower_bound(prefix); it != s_.rooms.end() && it->first.starts_with(prefix); ++it)
            names.insert(it->second->name);
        for (auto it = s_.remote.lower_bound(prefix); it != s_.remote.end() && it->first.starts_with(prefix); ++it)
            names.insert(it->second.room.info.name);
        for (const std::string& name : names) {
            std::optional<rooms::RoomInfo> listed = listing(version, name);
            if (!listed) continue;
            rooms::RoomInfo info = std::move(*listed);
            std::size_t size = info.name.size() + 24;
            for (const auto& [k, v] : info.customProperties) size += k.size() + v.size() + 4;
            if (bytes + size > kRoomListBytes) break;  // the rest stay unlisted until some close
            bytes += size;
            list.push_back(std::move(info));
        }
        listWriter_ = std::make_unique<Writer>(Msg::RoomList, 1);
        listWriter_->array(list.size());
        for (const auto& info : list) listWriter_->roomInfo(info);
        return listWriter_->bytes();
    }

    // The lobby sees only the properties named in listed, and a listed name without a value is
    // skipped. Someone who joins gets the full set.
    rooms::RoomInfo infoOf(const Room& room, bool listedOnly) const {
        rooms::RoomInfo info;
        info.name = room.name;
        info.playerCount = static_cast<int>(room.members.size());
        info.maxPlayers = room.maxPlayers;
        info.isOpen = room.open;
        info.isVisible = room.visible;
        info.hasPassword = room.password.set;
        if (!listedOnly) {
            info.customProperties = room.properties;
        } else {
            for (const auto& key : room.listed)
                if (auto f = room.properties.find(key); f != room.properties.end()) info.customProperties.insert(*f);
        }
        return info;
    }

    // --- Rooms ---
    void enter(Peer& p, Reader& r, bool mayJoin, bool mayCreate) {
        const Msg request = mayJoin && mayCreate ? Msg::JoinOrCreate : mayCreate ? Msg::Create : Msg::Join;
        const std::string name = r.s(kMaxNameBytes);
        rooms::RoomOptions options;
        if (mayCreate) options = r.options();
        const std::string password = r.s(kMaxValueBytes);
        if (p.kind != PeerKind::Rooms) return breakRule(p, request, "a chat connection cannot enter rooms", kStrikeRuleBreak);
        if (name.empty()) return refuse(p, request, "a room needs a name");
        if (p.entering) return refuse(p, request, "already entering a room");
        enterNamed(p, request, name, options, password, false);
    }

    // `claimed`: the directory has had its say on the name.
    void enterNamed(Peer& p, Msg request, const std::string& name, const rooms::RoomOptions& options,
                    const std::string& password, bool claimed) {
        const bool mayJoin = request != Msg::Create;
        const bool mayCreate = request != Msg::Join;
        if (p.room) return refuse(p, request, "already in room " + quoted(p.room->name));

        auto it = s_.rooms.find(roomKey(p.version, name));
        if (it == s_.rooms.end()) {
            // A name is one room across the servers of a directory: the
            // client is sent to the server that holds it, which checks the
            // join again (password included).
            if (auto remote = s_.remote.find(roomKey(p.version, name)); remote != s_.remote.end()) {
                const rooms::RoomInfo& info = remote->second.room.info;
                if (!mayJoin) return refuse(p, request, "a room named " + quoted(name) + " exists");
                if (!info.isOpen) return refuse(p, request, "room " + quoted(name) + " is closed");
                if (info.playerCount >= info.maxPlayers) return refuse(p, request, "room " + quoted(name) + " is full");
                return redirect(p, remote->second, name);
            }
            if (!mayCreate) return refuse(p, request, "no room named " + quoted(name));
            if (s_.rooms.size() >= o_.maxRooms) return refuse(p, request, "the server holds as many rooms as it can");
            if (!claimed && s_.directory && s_.directory->up()) return claimName(p, request, name, options, password);
            return createRoom(p, name, options, password);
        }
        Room& room = *it->second;
        if (!mayJoin) return refuse(p, request, "a room named " + quoted(name) + " exists");
        if (!room.open) return refuse(p, request, "room " + quoted(name) + " is closed");
        if (static_cast<int>(room.members.size()) >= room.maxPlayers) {
            engine::log::info("rooms: refused: actor " + std::to_string(p.actor) + " cannot join full room " + quoted(name));
            return refuse(p, request, "room " + quoted(name) + " is full");
        }
        std::string why;
        if (!passwordAccepted(p, room.password, room.name, password, why)) return refuse(p, request, why);
        joinRoom(p, room, false);
    }

    // Checks a room's password against the address's record of wrong
    // tries; `why` says why not.
    bool passwordAccepted(Peer& p, const PasswordHash& hash, const std::string& room, const std::string& password,
                          std::string& why) {
        if (!hash.set) return true;
        const std::string address = PasswordTries::addressOf(p.address);
        if (const double wait = s_.passwordTries.waitFor(address, s_.now); wait > 0) {
            why = "too many wrong passwords; try again in " + std::to_string(static_cast<int>(std::ceil(wait))) + " s";
            return false;
        }
        if (matches(hash, password)) {
            s_.passwordTries.right(address);
            return true;
        }
        s_.passwordTries.wrong(address, s_.now);
        why = "wrong password for room " + quoted(room);
        engine::log::warn("rooms: refused: peer " + std::to_string(p.id) + " actor " + std::to_string(p.actor) + ": " + why);
        if (p.guard.strike(s_.now, kStrikePassword)) kick(p, "repeated rule breaking");
        return false;
    }

    // The join screen's question: would this password open that room?
    // Counted against the address like a join.
    void checkPassword(Peer& p, Reader& r) {
        const std::string name = r.s(kMaxNameBytes);
        const std::string password = r.s(kMaxValueBytes);
        auto it = s_.rooms.find(roomKey(p.version, name));
        bool ok = false;
        std::string why;
        if (it != s_.rooms.end()) {
            ok = passwordAccepted(p, it->second->password, name, password, why);
        } else if (auto remote = s_.remote.find(roomKey(p.version, name)); remote != s_.remote.end()) {
            ok = passwordAccepted(p, hashFromHex(remote->second.room.passwordHash), name, password, why);
        } else {
            why = "no room named " + quoted(name);
        }
        Writer w(Msg::PasswordChecked, 3);
        w.s(name).b(ok).s(why);
        send(p, w);
    }

    void redirect(Peer& p, const RemoteRoom& remote, const std::string& name) {
        const auto colon = remote.address.rfind(':');
        const int port = colon == std::string::npos ? 0 : std::atoi(remote.address.c_str() + colon + 1);
        if (colon == std::string::npos || port <= 0 || port > 65535)
            return refuse(p, Msg::Join, "room " + quoted(name) + " is on a server without an address");
        ++stats_.redirected;
        engine::log::info("rooms: actor " + std::to_string(p.actor) + " sent to " + remote.address + " for room " +
                          quoted(name));
        Writer w(Msg::Redirect, 3);
        w.s(remote.address.substr(0, colon)).i(port).s(name);
        send(p, w);
    }

    // A new room's name is asked of the directory first, so that two
    // servers never make the same room; the answer comes within a
    // database round trip (or the room is made here after 2 s without one).
    void claimName(Peer& p, Msg request, const std::string& name, const rooms::RoomOptions& options,
                   const std::string& password) {
        const std::uint64_t id = ++s_.lastClaim;
        s_.pendingCreates[id] = {p.id, request, name, options, password, s_.now};
        p.entering = true;
        DirectoryRoom room;
        room.version = p.version;
        room.info.name = name;
        room.info.maxPlayers = options.maxPlayers <= 0 ? o_.maxRoomPlayers : std::min(options.maxPlayers, o_.maxRoomPlayers);
        room.info.isOpen = options.isOpen;
        room.info.isVisible = options.isVisible;
        s_.directory->claim(id, std::move(room));
    }

    void settleClaim(std::uint64_t id, const NameClaim* answer) {
        auto it = s_.pendingCreates.find(id);
        if (it == s_.pendingCreates.end()) return;  // answered late, after the wait ran out
        const RoomServer::State::PendingCreate pending = std::move(it->second);
        s_.pendingCreates.erase(it);
        auto peer = s_.peers.find(pending.peer);
        if (peer == s_.peers.end()) return;
        Peer& p = peer->second;
        p.entering = false;
        const std::string key = roomKey(p.version, pending.name);
        if (answer && answer->verdict == NameClaim::Verdict::Ours) {
            s_.remote.erase(key);  // a listing of a server gone since
        } else if (answer && answer->holder) {
            s_.remote[key] = *answer->holder;
            lobbyChanged(p.version, pending.name);
        }
        try {
            enterNamed(p, pending.request, pending.name, pending.options, pending.password, true);
        } catch (const Kicked&) {
        }
    }

    // Every heartbeat's share of a second: this server's rooms go to the
    // directory, the others' come back, and lobbies hear what changed.
    void directoryTick() {
        for (const NameClaim& answer : s_.directory->claimAnswers()) settleClaim(answer.id, &answer);
        std::vector<std::uint64_t> overdue;
        for (const auto& [id, pending] : s_.pendingCreates)
            if (s_.now - pending.askedAt > 2.0) overdue.push_back(id);
        for (std::uint64_t id : overdue) settleClaim(id, nullptr);
        if (s_.now - s_.lastPublish >= 0.25) {
            s_.lastPublish = s_.now;
            std::vector<DirectoryRoom> mine;
            mine.reserve(s_.rooms.size());
            for (const auto& [key, room] : s_.rooms)
                mine.push_back(DirectoryRoom{room->version, infoOf(*room, true), hexOf(room->password)});
            s_.directory->publish(std::move(mine));
        }
        stats_.directoryUp = s_.directory->up();
        std::map<std::string, RemoteRoom> fresh;
        if (!s_.directory->remoteRooms(s_.remoteGeneration, fresh)) return;
        std::set<std::string> keys;
        for (const auto& [key, r] : s_.remote) keys.insert(key);
        for (const auto& [key, r] : fresh) keys.insert(key);
        for (const std::string& key : keys) {
            const auto newline = key.find('\n');
            lobbyChanged(key.substr(0, newline), key.substr(newline + 1));
        }
        s_.remote = std::move(fresh);
        stats_.remoteRooms = s_.remote.size();
    }

    void createRoom(Peer& p, const std::string& name, const rooms::RoomOptions& options, const std::string& password) {
        auto room = std::make_unique<Room>();
        room->version = p.version;
        room->name = name;
        room->open = options.isOpen;
        room->visible = options.isVisible;
        room->maxPlayers = options.maxPlayers <= 0 ? o_.maxRoomPlayers : std::min(options.maxPlayers, o_.maxRoomPlayers);
        room->properties = options.customProperties;
        room->listed = options.propertiesListedInLobby;
        // An older client's "map" carries the password too: the service
        // keeps it (as a hash) and passes on only the map and the mode.
        std::string fromMap;
        if (auto map = room->properties.find(std::string(rules::kMapProperty)); map != room->properties.end())
            map->second = rules::withoutPassword(map->second, fromMap);
        room->password = makeHash(password.empty() ? fromMap : password);
        room->creator = p.id;
        Room& r = *room;
        s_.rooms[roomKey(p.version, name)] = std::move(room);
        s_.lastPublish = -1e9;
        stats_.rooms = s_.rooms.size();
        engine::log::info("rooms: room " + quoted(name) + " opened by actor " + std::to_string(p.actor) + " (version " +
                          quoted(p.version) + ", up to " + std::to_string(r.maxPlayers) + " players" +
                          (r.password.set ? ", with a password" : "") + ")");
        joinRoom(p, r, true);
    }

    // `wanted`, or the first of "wanted 2", "wanted 3" ... that no other
    // member of the room uses.
    std::string uniqueNickname(const Room& room, const Peer& p, const std::string& wanted) const {
        const auto taken = [&](const std::string& n) {
            for (PeerId m : room.members)
                if (m != p.id && s_.peers.at(m).nickname == n) return true;
            return false;
        };
        if (!taken(wanted)) return wanted;
        for (int n = 2;; ++n) {
            const std::string suffix = " " + std::to_string(n);
            std::string base = wanted;
            if (base.size() + suffix.size() > kMaxNicknameBytes) {
                base.resize(kMaxNicknameBytes - suffix.size());
                // Cut at a character boundary: drop a character the cut split.
                std::size_t lead = base.size();
                while (lead > 0 && (static_cast<unsigned char>(base[lead - 1]) & 0xC0) == 0x80) --lead;
                if (lead > 0 && static_cast<unsigned char>(base[lead - 1]) >= 0xC0) {
                    const unsigned char c = static_cast<unsigned char>(base[lead - 1]);
                    const std::size_t len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
                    if (base.size() - (lead - 1) < len) base.resize(lead - 1);
                }
            }
            if (!taken(base + suffix)) return base + suffix;
        }
    }

    void joinRoom(Peer& p, Room& room, bool created) {
        s_.lobbies[p.version].erase(p.id);
        room.members.push_back(p.id);
        p.room = &room;
        p.nickname = uniqueNickname(room, p, p.nickname);

        // The Joined message stays well below the packet ceiling however
        // many members and objects there are: what does not fit follows as
        // PlayerEntered and ObjectCreated messages.
        std::size_t bytes = 64 + room.name.size();
        for (const auto& [k, v] : room.properties) bytes += k.size() + v.size() + 6;
        std::vector<const Peer*> players, laterPlayers;
        for (PeerId m : room.members) {
            const Peer& other = s_.peers.at(m);
            const std::size_t size = other.nickname.size() + 12;
            if (&other == &p || bytes + size <= kJoinedBytes / 2) {
                bytes += size;
                players.push_back(&other);
            } else {
                laterPlayers.push_back(&other);
            }
        }
        std::vector<const ObjectState*> objects, laterObjects;
        for (const auto& [id, o] : room.objects) {
            const std::size_t size = o.resource.size() + 48;
            if (bytes + size <= kJoinedBytes) {
                bytes += size;
                objects.push_back(&o);
            } else {
                laterObjects.push_back(&o);
            }
        }
        Writer w(Msg::Joined, 4);
        w.roomInfo(infoOf(room, false)).b(created);
        w.array(players.size());
        for (const Peer* other : players) w.player(rooms::Player{other->actor, other->nickname, false});
        w.array(objects.size());
        for (const ObjectState* o : objects) w.object(*o);
        send(p, w);
        for (const Peer* other : laterPlayers) {
            Writer entered(Msg::PlayerEntered, 2);
            entered.i(other->actor).s(other->nickname);
            send(p, entered);
        }
        for (const ObjectState* o : laterObjects) {
            Writer made(Msg::ObjectCreated, 1);
            made.object(*o);
            send(p, made);
        }

        Writer entered(Msg::PlayerEntered, 2);
        entered.i(p.actor).s(p.nickname);
        sendTo(membersBut(room, p.id), entered);
        lobbyChanged(p.version, room.name);
    }

    void leaveRoom(Peer& p, bool backToLobby) {
        Room& room = *p.room;
        std::erase(room.members, p.id);
        p.room = nullptr;
        const auto others = membersBut(room, p.id);
        // A leaving owner takes its objects along.
        for (auto it = room.objects.begin(); it != room.objects.end();) {
            if (it->second.owner != p.actor) {
                ++it;
                continue;
            }
            Writer gone(Msg::ObjectDestroyed, 1);
            gone.i(it->first);
            sendTo(others, gone);
            it = room.objects.erase(it);
        }
        Writer left(Msg::PlayerLeft, 1);
        left.i(p.actor);
        sendTo(others, left);
        const std::string version = room.version;
        const std::string name = room.name;
        if (room.members.empty()) {
            std::erase(s_.movedRooms, &room);
            engine::log::info("rooms: room " + quoted(room.name) + " closed (version " + quoted(version) + ")");
            s_.rooms.erase(roomKey(version, room.name));
            stats_.rooms = s_.rooms.size();
        }
        lobbyChanged(version, name);
        if (backToLobby) {
            Writer w(Msg::Left, 0);
            send(p, w);
            enterLobby(p);
        }
    }

    // The room's master writes any property. Another member may write only
    // "val" and "map", and only just after its own accepted finish: the
    // winner restarts the countdown.
    bool mayWrite(const Peer& p, const Room& room, const rooms::Properties& changed) const {
        if (masterOf(room) == p.id) return true;
        if (s_.now - p.finishedAt > kFinisherWriteSeconds) return false;
        for (const auto& [k, v] : changed)
            if (k != rules::kValProperty && k != rules::kMapProperty) return false;
        return true;
    }

    void setProperties(Peer& p, Reader& r) {
        rooms::Properties changed = r.properties();
        if (!p.room) return breakRule(p, Msg::SetProperties, "property write from outside a room", kStrikeRuleBreak);
        Room& room = *p.room;
        if (!mayWrite(p, room, changed))
            return breakRule(p, Msg::SetProperties, "only the room's master writes its properties", kStrikeNotYours);
        if (auto map = changed.find(std::string(rules::kMapProperty)); map != changed.end()) {
            std::string ignored;  // a password set after creation is not taken up
            map->second = rules::withoutPassword(map->second, ignored);
        }
        rooms::Properties merged = room.properties;
        for (const auto& [k, v] : changed) merged[k] = v;
        if (merged.size() > kMaxProperties) return refuse(p, Msg::SetProperties, "too many room properties");
        room.properties = std::move(merged);
        Writer w(Msg::PropertiesChanged, 1);
        w.properties(changed);
        sendTo(room.members, w);
        for (const auto& [k, v] : changed)
            if (std::find(room.listed.begin(), room.listed.end(), k) != room.listed.end()) {
                lobbyChanged(room.version, room.name);
                break;
            }
    }

    // Nicknames are unique in a room: a taken one gets a number, and the
    // peer itself hears the name it got.
    void setNickname(Peer& p, Reader& r) {
        p.nickname = cleanText(r.s(kMaxNicknameBytes), kMaxNicknameBytes);
        if (!p.room) return;
        p.nickname = uniqueNickname(*p.room, p, p.nickname);
        Writer w(Msg::NicknameChanged, 2);
        w.i(p.actor).s(p.nickname);
        sendTo(p.room->members, w);
    }

    // --- Objects and calls ---
    void instantiate(Peer& p, Reader& r) {
        ObjectState o;
        o.viewId = r.i32();
        o.resource = r.s(kMaxNameBytes);
        o.position = r.vec();
        o.rotation = r.rot();
        o.owner = p.actor;
        if (!p.room) return breakRule(p, Msg::Instantiate, "an object outside a room", kStrikeRuleBreak);
        Room& room = *p.room;
        // Object numbers carry their owner: for actor 7, 7003 passes since 7003 / 1000 = 7 with
        // remainder 3, while 7000 and 8003 are refused. Negative numbers fail too, as actors start
        // at 1.
        if (o.viewId / kViewIdsPerActor != p.actor || o.viewId % kViewIdsPerActor == 0)
            return breakRule(p, Msg::Instantiate, "object number " + std::to_string(o.viewId) + " is not the sender's",
                             kStrikeRuleBreak);
        if (room.objects.count(o.viewId)) return refuse(p, Msg::Instantiate, "object number in use");
        const auto owned = std::count_if(room.objects.begin(), room.objects.end(),
                                         [&](const auto& kv) { return kv.second.owner == p.actor; });
        if (static_cast<std::size_t>(owned) >= kMaxObjectsPerPeer) return refuse(p, Msg::Instantiate, "too many objects");
        room.objects[o.viewId] = o;
        Writer w(Msg::ObjectCreated, 1);
        w.object(o);
        sendTo(membersBut(room, p.id), w);
    }

    // Finds an object the sender may act on. On null the refusal has already been counted and
    // answered, so the caller simply returns.
    const ObjectState* ownedObject(Peer& p, int viewId, Msg request, const char* what) {
        if (!p.room) {
            breakRule(p, request, std::string(what) + " outside a room", kStrikeRuleBreak);
            return nullptr;
        }
        auto it = p.room->objects.find(viewId);
        if (it == p.room->objects.end()) {
            refuse(p, request, "no object " + std::to_string(viewId));
            return nullptr;
        }
        if (it->second.owner != p.actor) {
            breakRule(p, request, std::string(what) + " as the owner of another's object " + std::to_string(viewId),
                      kStrikeRuleBreak);
            return nullptr;
        }
        return &it->second;
    }

    void destroy(Peer& p, Reader& r) {
        const int viewId = r.i32();
        if (!ownedObject(p, viewId, Msg::Destroy, "destroy")) return;
        p.room->objects.erase(viewId);
        Writer w(Msg::ObjectDestroyed, 1);
        w.i(viewId);
        sendTo(membersBut(*p.room, p.id), w);
    }

    // The object of the sender's own player body in its room, if any.
    const ObjectState* playerBodyOf(const Peer& p) const {
        if (!p.room) return nullptr;
        for (const auto& [id, o] : p.room->objects)
            if (o.owner == p.actor && o.resource == rules::kPlayerResource) return &o;
        return nullptr;
    }

    // A call that moves another player: from a player near enough to have
    // made it, a few a second. False (refused) otherwise.
    bool mayActOn(Peer& p, const ObjectState& target, const std::string& name) {
        const ObjectState* body = playerBodyOf(p);
        if (!body) {
            breakRule(p, Msg::Rpc, "call " + quoted(name) + " without a player of one's own", kStrikeNotYours);
            return false;
        }
        float d2 = 0.0f;
        for (int i = 0; i < 3; ++i) d2 += (body->position[i] - target.position[i]) * (body->position[i] - target.position[i]);
        if (!(d2 <= rules::kReachLimit * rules::kReachLimit)) {
            refuse(p, Msg::Rpc, "call " + quoted(name) + ": object " + std::to_string(target.viewId) + " is out of reach");
            return false;
        }
        if (!p.acts.take(s_.now)) {
            refuse(p, Msg::Rpc, "call " + quoted(name) + " too often");
            return false;
        }
        return true;
    }

    // "RaceFinish" names a winner, "RaceReport" a racer that had not
    // finished: only a racer, naming itself. A finish alone lets its racer
    // restart the countdown.
    bool maySpeakForRace(Peer& p, const std::string& call, const rooms::RpcArgs& args) {
        const char* what = call == rules::kRaceFinishCall ? "a race finish" : "a race report";
        if (!playerBodyOf(p)) {
            breakRule(p, Msg::Rpc, std::string(what) + " from a peer without a player", kStrikeNotYours);
            return false;
        }
        if (args.stringAt(0) != p.nickname) {
            breakRule(p, Msg::Rpc, std::string(what) + " naming another player", kStrikeNotYours);
            return false;
        }
        if (call == rules::kRaceFinishCall) p.finishedAt = s_.now;
        return true;
    }

    // Members holding objects of `owner`'s.
    void ownerPeer(const Room& room, int owner, std::vector<PeerId>& to) const {
        for (PeerId m : room.members)
            if (s_.peers.at(m).actor == owner) to.push_back(m);
    }

    void relay(const std::vector<PeerId>& to, int viewId, const std::string& name, const Peer& from,
               const rooms::RpcArgs& args) {
        Writer w(Msg::RpcCall, 4);
        w.i(viewId).s(name).i(from.actor).args(args);
        // Relayed on the channel and with the delivery it came with, so an
        // unreliable sample stays behind the reliable call sent after it.
        sendTo(to, w, channel_, reliable_);
    }

    void rpc(Peer& p, Reader& r) {
        const int viewId = r.i32();
        const std::string name = r.s(kMaxKeyBytes);
        const std::int64_t target = r.i();
        const rooms::RpcArgs args = r.args();
        if (!p.room) return breakRule(p, Msg::Rpc, "a remote call outside a room", kStrikeRuleBreak);
        if (name.empty()) return breakRule(p, Msg::Rpc, "a remote call without a name", kStrikeRuleBreak);
        if (target < 0 || target > 2) return breakRule(p, Msg::Rpc, "unknown call target", kStrikeRuleBreak);
        Room& room = *p.room;
        const bool sceneObject = viewId > 0 && viewId < kViewIdsPerActor;
        std::vector<PeerId> to;
        const auto rpcTarget = static_cast<rooms::RpcTarget>(target);
        if (sceneObject) {
            // The room's own objects (the race controller) have no owner:
            // every member speaks for them, to all or to the others.
            if (rpcTarget == rooms::RpcTarget::Owner) return refuse(p, Msg::Rpc, "a scene object has no owner");
            if ((name == rules::kRaceFinishCall || name == rules::kRaceReportCall) && !maySpeakForRace(p, name, args))
                return;
            to = membersBut(room, p.id);
        } else {
            auto it = room.objects.find(viewId);
            if (it == room.objects.end()) return refuse(p, Msg::Rpc, "no object " + std::to_string(viewId));
            const int owner = it->second.owner;
            if (rpcTarget == rooms::RpcTarget::Owner) {
                // Anyone may ask an object's owner (a hit, a viewer registering).
                if (owner == p.actor) return;  // the sender ran it already
                if (rules::actsOnAnotherPlayer(name) && !mayActOn(p, it->second, name)) return;
                ownerPeer(room, owner, to);
            } else {
                if (owner != p.actor)
                    return breakRule(p, Msg::Rpc, "call " + quoted(name) + " as the owner of another's object " +
                                                      std::to_string(viewId), kStrikeRuleBreak);
                to = membersBut(room, p.id);
            }
        }
        relay(to, viewId, name, p, args);
    }

    // One call to the owners of many objects (a host's sample to each of
    // its viewers): one message in, and the sender's flood limit counts
    // that one, however many it reaches. Each target hears the call
    // addressed to its own object.
    void cast(Peer& p, Reader& r) {
        const std::string name = r.s(kMaxKeyBytes);
        const std::vector<int> targets = r.viewIds(kMaxCastTargets);
        const rooms::RpcArgs args = r.args();
        if (!p.room) return;  // a late sample after leaving: not worth a strike
        if (name.empty()) return breakRule(p, Msg::Cast, "a remote call without a name", kStrikeRuleBreak);
        if (name == rules::kRaceFinishCall || name == rules::kRaceReportCall || rules::actsOnAnotherPlayer(name))
            return breakRule(p, Msg::Cast, "call " + quoted(name) + " cannot go to many", kStrikeRuleBreak);
        Room& room = *p.room;
        std::set<int> seen;
        for (int viewId : targets) {
            if (!seen.insert(viewId).second) continue;
            auto it = room.objects.find(viewId);
            if (it == room.objects.end() || it->second.owner == p.actor) continue;  // gone, or the sender's own
            std::vector<PeerId> to;
            ownerPeer(room, it->second.owner, to);
            relay(to, viewId, name, p, args);
        }
    }

    void transform(Peer& p, Reader& r) {
        const int viewId = r.i32();
        const auto position = r.vec();
        const auto rotation = r.rot();
        if (!p.room) return;  // a late update after leaving: not worth a strike
        auto it = p.room->objects.find(viewId);
        if (it == p.room->objects.end()) return;
        if (it->second.owner != p.actor)
            return breakRule(p, Msg::Transform, "moving another's object " + std::to_string(viewId), kStrikeRuleBreak, false);
        // The stored pose is updated as well as relayed, because joinRoom sends the room's objects
        // to newcomers as they stand now.
        it->second.position = position;
        it->second.rotation = rotation;
        Room& room = *p.room;
        // The first move after an empty list registers the room. After an early send at 24 moves
        // the list is empty again, so a room can appear twice in movedRooms; the repeat does no
        // harm, as sendMoves returns on an empty list.
        if (room.moves.empty()) s_.movedRooms.push_back(&room);
        room.moves.push_back(Motion{viewId, position, rotation});
        if (room.moves.size() >= kMaxMovesPerMessage) sendMoves(room);
    }

    // One message per room and round carries every move of it to every
    // member (the owners skip their own), encoded once.
    void sendMoves(Room& room) {
        if (room.moves.empty()) return;
        Writer w(Msg::TransformUpdate, 1);
        w.array(room.moves.size());
        for (const Motion& m : room.moves) w.motion(m);
        s_.host->sendMany(room.members, kMotion, w.bytes(), false);
        // Counts each move once per member other than its owner: 3 moves in a room of 5 add 3 x 4
        // = 12. The subtraction needs at least one member, which holds because empty rooms are
        // erased.
        stats_.delivered += room.moves.size() * (room.members.size() - 1);
        room.moves.clear();
    }

public:
    // Must run once per round, after the events: clearing movedRooms is what lets the next round
    // start with no old pointers.
    void sendAllMoves() {
        for (Room* room : s_.movedRooms) sendMoves(*room);
        s_.movedRooms.clear();
    }

private:

    // --- Chat ---
    void chatJoin(Peer& p, Reader& r) {
        const std::string appId = r.s(kMaxNameBytes);
        const std::string channel = r.s(kMaxNameBytes);
        if (appId.empty() || channel.empty()) return refuse(p, Msg::ChatJoin, "a chat channel needs an application id and a name");
        // A peer is in one channel at a time, so the old one is left first, even when it is the
        // same channel again; its lines survive that.
        leaveChat(p);
        p.chatKey = ChatChannels::key(appId, channel);
        s_.chat.join(p.chatKey, p.id);
        Writer w(Msg::ChatHistory, 3);
        const auto& lines = s_.chat.history(p.chatKey);
        w.s(appId).s(channel).array(lines.size());
        for (const auto& line : lines) w.chatLine(line);
        send(p, w, kChat);
    }

    void chatSend(Peer& p, Reader& r) {
        std::string text = cleanText(r.s(kMaxChatBytes), kMaxChatBytes);
        if (p.chatKey.empty()) return breakRule(p, Msg::ChatSend, "chat without a channel", kStrikeRuleBreak);
        if (text.empty()) return;
        ChatLine line{p.nickname, std::move(text), serverClock()};
        s_.chat.add(p.chatKey, line);
        Writer w(Msg::ChatMessage, 1);
        w.chatLine(line);
        const auto& members = s_.chat.members(p.chatKey);
        sendTo(std::vector<PeerId>(members.begin(), members.end()), w, kChat);
    }

    void leaveChat(Peer& p) {
        if (p.chatKey.empty()) return;
        s_.chat.leave(p.chatKey, p.id);
        p.chatKey.clear();
    }

    RoomServer::State& s_;
    const RoomServerOptions& o_;
    RoomServerStats& stats_;
    std::unique_ptr<Writer> listWriter_;
    std::uint8_t channel_ = kControl;  // the message being handled came on this channel
    bool reliable_ = true;             // and this delivery
};

}  // namespace

void RoomServer::run() {
    pthread_setname_np(pthread_self(), "rooms");
    State& s = *state_;
    Service service(s, options_, stats_);
    rooms::net::Event ev;
    double lastCpu = 0.0;
    double lastDropCheck = 0.0, lastDropWarning = -1e9;
    const std::uint64_t dropsAtStart = s.host->socketFigures().drops;
    std::uint64_t dropsWarned = 0;
    while (!stopping_) {
        // One round per tick: take in everything that came, answer, then
        // send every peer's queue at once. Sending once per tick rather than
        // per message packs a peer's updates into few datagrams.
        const auto roundStart = std::chrono::steady_clock::now();
        // Under overload the round ends after its time anyway, so moves,
        // lobby lists and answers keep going out.
        const auto roundEnd = roundStart + std::chrono::microseconds(options_.tickMicroseconds);
        int handled = 0;
        while ((++handled % 256 != 0 || std::chrono::steady_clock::now() < roundEnd) && s.host->service(ev, 0)) {
            s.now = steadyNow();
            switch (ev.kind) {
                case rooms::net::Event::Kind::Connected: service.onConnected(ev.peer); break;
                case rooms::net::Event::Kind::Disconnected: service.onDisconnected(ev.peer); break;
                case rooms::net::Event::Kind::Received: service.onReceived(ev.peer, ev.data, ev.channel, ev.reliable); break;
                case rooms::net::Event::Kind::None: break;
            }
        }
        s.now = steadyNow();
        service.sendAllMoves();
        service.tick();
        s.host->flush();
        if (s.now - lastCpu > 0.05) {
            stats_.cpuSeconds = threadCpuSeconds();
            lastCpu = s.now;
        }
        if (s.now - lastDropCheck > 1.0) {
            lastDropCheck = s.now;
            const std::uint64_t drops = s.host->socketFigures().drops - dropsAtStart;
            stats_.receiveDrops = drops;
            if (drops > dropsWarned && s.now - lastDropWarning > 10.0) {
                engine::log::warn("rooms: the kernel dropped " + std::to_string(drops - dropsWarned) +
                                  " datagrams for a full receive buffer (" + std::to_string(drops) +
                                  " in all): raise --rooms-socket-buffer or serve fewer peers here");
                dropsWarned = drops;
                lastDropWarning = s.now;
            }
        }
        std::this_thread::sleep_until(roundStart + std::chrono::microseconds(options_.tickMicroseconds));
    }
    service.shutdown();
    stats_.cpuSeconds = threadCpuSeconds();
}

}  // namespace server

// --- Without a network (RoomSession.h) -----------------------------------------------

namespace server {

class RoomSession::Host : public rooms::net::Host {
public:
    explicit Host(RoomSession& session) : session_(session) {}
    bool service(rooms::net::Event&, int) override { return false; }
    void send(rooms::net::PeerId peer, std::uint8_t, const std::vector<std::uint8_t>& data, bool) override {
        check(data);
        (void)peer;
    }
    void sendMany(const std::vector<rooms::net::PeerId>& peers, std::uint8_t, const std::vector<std::uint8_t>& data,
                  bool) override {
        if (!peers.empty()) check(data);
    }
    rooms::net::PeerId connect(const std::string&, int) override { return 0; }
    void disconnect(rooms::net::PeerId peer, std::uint32_t) override { gone.push_back(peer); }
    void disconnectNow(rooms::net::PeerId peer, std::uint32_t) override { gone.push_back(peer); }
    void flush() override {}
    int port() const override { return 0; }
    std::string address(rooms::net::PeerId peer) const override {
        auto it = addresses.find(peer);
        return "10.0.0." + std::to_string(it == addresses.end() ? 0 : it->second) + ":" + std::to_string(40000 + peer);
    }
    double roundTripSeconds(rooms::net::PeerId) const override { return 0.0; }

    std::map<rooms::net::PeerId, int> addresses;
    std::vector<rooms::net::PeerId> gone;

private:
    // What the transport carries (64 KiB) and a client reads.
    void check(const std::vector<std::uint8_t>& data) {
        ++session_.answers_;
        try {
            if (data.size() > 64 * 1024) throw ProtocolError("over the transport's ceiling");
            Reader r(data.data(), data.size(), kMaxServerMessageBytes);
        } catch (const ProtocolError&) {
            ++session_.badAnswers_;
        }
    }
    RoomSession& session_;
};

struct RoomSession::Driver {
    Host* host = nullptr;
    Service service;
    Driver(RoomServer::State& s, const RoomServerOptions& o, RoomServerStats& st) : service(s, o, st) {}
};

RoomSession::RoomSession(const RoomServerOptions& options) : options_(options) {
    state_ = std::make_unique<RoomServer::State>(options.chatHistory);
    auto host = std::make_unique<Host>(*this);
    Host* raw = host.get();
    state_->host = std::move(host);
    state_->now = 1000.0;
    driver_ = std::make_unique<Driver>(*state_, options_, stats_);
    driver_->host = raw;
}

RoomSession::~RoomSession() = default;

std::uint32_t RoomSession::connect(int address) {
    const std::uint32_t id = ++lastPeer_;
    driver_->host->addresses[id] = address;
    driver_->service.onConnected(id);
    return id;
}

void RoomSession::receive(std::uint32_t peer, const std::vector<std::uint8_t>& message, std::uint8_t channel, bool reliable) {
    driver_->service.onReceived(peer, message, channel, reliable);
}

void RoomSession::disconnect(std::uint32_t peer) { driver_->service.onDisconnected(peer); }

void RoomSession::advance(double seconds) {
    state_->now += std::max(0.0, seconds);
    driver_->service.sendAllMoves();
    driver_->service.tick();
}

bool RoomSession::connected(std::uint32_t peer) const { return state_->peers.count(peer) != 0; }

std::size_t RoomSession::rooms() const { return state_->rooms.size(); }

}  // namespace server
