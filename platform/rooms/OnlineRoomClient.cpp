#include "platform/rooms/OnlineRoomClient.h"

#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/rooms/NetworkIdentity.h"
#include "platform/rooms/detail/Transport.h"

#include <algorithm>
#include <chrono>

namespace rooms {

using namespace protocol;

namespace {

double steadyNow() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Disconnect code of a peer thrown out by the server; onLost() does not reconnect after it.
constexpr std::uint32_t kCodeKicked = 1;
constexpr double kTimeRequestSeconds = 5.0;

std::array<float, 3> toWire(const engine::vec3& v) { return {v.x, v.y, v.z}; }
// The scalar goes first on the wire; fromWire() must read the same order or rotations come out
// wrong.
std::array<float, 4> toWire(const engine::quat& q) { return {q.w, q.x, q.y, q.z}; }
engine::vec3 fromWire(const std::array<float, 3>& v) { return {v[0], v[1], v[2]}; }
engine::quat fromWire(const std::array<float, 4>& q) { return engine::quat(q[0], q[1], q[2], q[3]); }

const char* requestName(int type) {
    switch (static_cast<Msg>(type)) {
        case Msg::JoinOrCreate: return "join-or-create";
        case Msg::Create: return "create";
        case Msg::Join: return "join";
        case Msg::SetProperties: return "set properties";
        case Msg::Instantiate: return "instantiate";
        case Msg::Rpc: return "remote call";
        default: return "request";
    }
}

}  // namespace

OnlineRoomClient::OnlineRoomClient(OnlineSettings settings) : settings_(std::move(settings)) {}

OnlineRoomClient::~OnlineRoomClient() {
    if (host_ && peer_) {
        host_->disconnectNow(peer_, 0);
        host_->flush();
    }
}

void OnlineRoomClient::hookIntoEngine() {
    std::weak_ptr<bool> alive = alive_;
    hook_.attach([this, alive] {
        if (!alive.expired()) poll();
    });
}

// --- Connection ------------------------------------------------------------------

bool OnlineRoomClient::openConnection() {
    std::string error;
    // The host is made once and reused by later reconnects; only the peer changes. Returning true
    // means the attempt has begun, not that the service answered: that comes as a Connected event,
    // and failure as a Disconnected one, in poll().
    if (!host_) {
        net::HostLimits limits;
        limits.maxPeers = 1;
        limits.channels = kChannelCount;
        limits.maxPacketBytes = 64 * 1024;
        limits.maxWaitingBytes = 1024 * 1024;
        host_ = net::clientHost(limits, error);
        if (!host_) {
            engine::log::warn("rooms: " + error);
            return false;
        }
    }
    peer_ = host_->connect(settings_.host, settings_.port);
    peerConnected_ = false;
    welcomed_ = false;
    if (peer_ == 0) {
        engine::log::warn("rooms: cannot reach " + settings_.host + ":" + std::to_string(settings_.port));
        return false;
    }
    return true;
}

void OnlineRoomClient::closeConnection() {
    if (host_ && peer_) {
        host_->disconnect(peer_, 0);
        host_->flush();
    }
    peer_ = 0;
    peerConnected_ = false;
    welcomed_ = false;
    following_ = false;
}

bool OnlineRoomClient::connectUsingSettings(const std::string& gameVersion) {
    if (offline_) return RoomClient::connectUsingSettings(gameVersion);
    hookIntoEngine();
    version_ = gameVersion;
    wantOnline_ = true;
    if (peer_) return true;  // connecting or connected already
    state_ = ClientState::Connecting;
    if (!openConnection()) {
        wantOnline_ = false;
        state_ = ClientState::Disconnected;
        later([this] { announce([](RoomCallbacks& c) { c.onConnectionFailed("cannot reach the room service"); }); });
        return false;
    }
    return true;
}

void OnlineRoomClient::disconnect() {
    if (offline_) return RoomClient::disconnect();
    // Read before the fields are reset, so a client that was already disconnected announces
    // nothing.
    const bool was = peer_ != 0 || state_ != ClientState::Disconnected;
    wantOnline_ = false;
    pending_ = {};
    leaveRoomLocally();
    closeConnection();
    state_ = ClientState::Disconnected;
    if (was) later([this] { announce([](RoomCallbacks& c) { c.onDisconnected("disconnected by the client"); }); });
}

void OnlineRoomClient::setOfflineMode(bool on) {
    if (on == offline_) return;
    if (on) {
        // Going offline leaves the service.
        wantOnline_ = false;
        pending_ = {};
        leaveRoomLocally();
        closeConnection();
        state_ = ClientState::Disconnected;
        RoomClient::setOfflineMode(true);
    } else {
        RoomClient::setOfflineMode(false);
        if (wantOnline_ && !peer_) connectUsingSettings(version_.empty() ? kGameVersion : version_);
    }
}

void OnlineRoomClient::onLost(const std::string& reason, std::uint32_t code) {
    // A lost connection goes back to the configured server.
    if (!homeHost_.empty()) {
        settings_.host = homeHost_;
        settings_.port = homePort_;
        homeHost_.clear();
    }
    if (following_) {
        peer_ = 0;
        peerConnected_ = false;
        welcomed_ = false;
        state_ = ClientState::Disconnected;
        redirectFailed("the server of room \"" + sent_.name + "\" does not answer");
        state_ = ClientState::Connecting;
        reconnectAt_ = steadyNow();
        return;
    }
    const bool firstAttempt = !everWelcomed_;
    peer_ = 0;
    peerConnected_ = false;
    welcomed_ = false;
    leaveRoomLocally();
    state_ = ClientState::Disconnected;
    if (firstAttempt) {
        wantOnline_ = false;
        pending_ = {};
        engine::log::warn("rooms: connecting failed: " + reason);
        announce([&reason](RoomCallbacks& c) { c.onConnectionFailed(reason); });
        return;
    }
    engine::log::warn("rooms: connection lost: " + reason);
    announce([&reason](RoomCallbacks& c) { c.onDisconnected(reason); });
    if (code == kCodeKicked) wantOnline_ = false;  // do not come straight back
    if (wantOnline_) {
        reconnectAt_ = steadyNow() + reconnectDelay_;
        reconnectDelay_ = std::min(reconnectDelay_ * 2.0, settings_.reconnectMaxSeconds);
    }
}

// --- Polling -----------------------------------------------------------------------

void OnlineRoomClient::poll() {
    if (!host_) return;
    const double now = steadyNow();
    // reconnectAt_ above 0 marks a planned attempt; it is cleared first and set again here only if
    // the attempt cannot even start.
    if (wantOnline_ && !peer_ && reconnectAt_ > 0 && now >= reconnectAt_) {
        reconnectAt_ = 0;
        engine::log::info("rooms: reconnecting to " + settings_.host + ":" + std::to_string(settings_.port));
        state_ = ClientState::Connecting;
        if (!openConnection()) reconnectAt_ = now + reconnectDelay_;
    }
    net::Event ev;
    // Bounded, so a flood of messages cannot hold the frame forever.
    for (int n = 0; n < 10000 && host_->service(ev, 0); ++n) {
        // An event may belong to a connection closed earlier, even by a handler in this same loop.
        if (ev.peer != peer_ || peer_ == 0) continue;
        switch (ev.kind) {
            case net::Event::Kind::Connected: {
                peerConnected_ = true;
                // The second Writer argument matches the number of values that follow, here
                // version, nickname and kind; change both together.
                Writer w(Msg::Hello, 3);
                w.s(version_).s(local_.nickname).i(static_cast<int>(PeerKind::Rooms));
                send(w);
                break;
            }
            case net::Event::Kind::Disconnected:
                onLost(ev.code == kCodeKicked ? "disconnected by the server for breaking its rules"
                       : peerConnected_       ? "the room service went away"
                                              : "the room service does not answer",
                       ev.code);
                break;
            case net::Event::Kind::Received: handle(ev.data); break;
            case net::Event::Kind::None: break;
        }
        if (!host_) return;
    }
    if (welcomed_) {
        // Welcome sets nextTimeRequest_ to 0, so the first request leaves in the same poll, then
        // one about every 5 seconds. The local time travels with it and comes back in TimeAnswer.
        if (now >= nextTimeRequest_) {
            nextTimeRequest_ = now + kTimeRequestSeconds;
            Writer w(Msg::TimeRequest, 1);
            w.d(now);
            send(w);
        }
        if (inRoom()) sendOwnTransforms(now);
    }
    host_->flush();
}

void OnlineRoomClient::send(Writer& w, std::uint8_t channel, bool reliable) {
    if (!host_ || !peer_) return;
    host_->send(peer_, channel, w.bytes(), reliable);
}

void OnlineRoomClient::sendRaw(const std::vector<std::uint8_t>& bytes, bool reliable) {
    if (!host_ || !peer_) return;
    host_->send(peer_, kControl, bytes, reliable);
    host_->flush();
}

void OnlineRoomClient::handle(const std::vector<std::uint8_t>& data) {
    try {
        Reader r(data.data(), data.size(), kMaxServerMessageBytes);
        if (onMessage) onMessage(r.type(), data.size());
        handleMessage(r);
    } catch (const ProtocolError& e) {
        engine::log::warn(std::string("rooms: dropped a message from the server: ") + e.what());
    }
}

void OnlineRoomClient::handleMessage(Reader& r) {
    switch (r.type()) {
        case Msg::Welcome: {
            local_.actorNumber = r.i32();
            const double serverNow = r.d();
            clockOffset_ = serverNow - steadyNow();
            bestRoundTrip_ = 1e9;
            nextTimeRequest_ = 0;
            welcomed_ = everWelcomed_ = true;
            reconnectDelay_ = 1.0;
            state_ = ClientState::InLobby;
            engine::log::info("rooms: connected to " + settings_.host + ":" + std::to_string(settings_.port) +
                              " as actor " + std::to_string(local_.actorNumber));
            // Following a redirect, the game is entering a room, not the lobby.
            if (!following_) {
                announce([](RoomCallbacks& c) { c.onConnectedToMaster(); });
                announce([](RoomCallbacks& c) { c.onJoinedLobby(); });
            }
            following_ = false;
            if (pending_.kind != Request::None && state_ == ClientState::InLobby) {
                sendRoomRequest(pending_);
                state_ = ClientState::Joining;
            }
            pending_ = {};
            return;
        }
        case Msg::RoomList: {
            roomList_ = r.roomInfos();
            auto list = roomList_;
            announce([&list](RoomCallbacks& c) { c.onRoomListUpdate(list); });
            return;
        }
        case Msg::RoomListChanges: return applyListChanges(r);
        case Msg::PasswordChecked: {
            const std::string room = r.s(kMaxNameBytes);
            const bool accepted = r.b();
            const std::string reason = r.s(kMaxServerMessageBytes);
            announce([&](RoomCallbacks& c) { c.onPasswordChecked(room, accepted, reason); });
            return;
        }
        case Msg::Joined: return enteredRoom(r);
        case Msg::Redirect: {
            const std::string host = r.s(kMaxNameBytes);
            const int port = r.i32();
            const std::string room = r.s(kMaxNameBytes);
            return followRedirect(host, port, room);
        }
        case Msg::Refused: {
            const int type = r.i32();
            const std::string reason = r.s(kMaxServerMessageBytes);
            engine::log::warn(std::string("rooms: ") + requestName(type) + " refused: " + reason);
            if (onRefused) onRefused(requestName(type), reason);
            const auto msg = static_cast<Msg>(type);
            if (msg == Msg::JoinOrCreate || msg == Msg::Join || msg == Msg::Create) {
                if (state_ == ClientState::Joining) state_ = ClientState::InLobby;
                if (msg == Msg::Create) announce([&reason](RoomCallbacks& c) { c.onCreateRoomFailed(reason); });
                else announce([&reason](RoomCallbacks& c) { c.onJoinRoomFailed(reason); });
            }
            return;
        }
        case Msg::Left: {
            leaveRoomLocally();
            state_ = ClientState::InLobby;
            announce([](RoomCallbacks& c) { c.onLeftRoom(); });
            announce([](RoomCallbacks& c) { c.onJoinedLobby(); });
            return;
        }
        case Msg::PropertiesChanged: {
            const Properties changed = r.properties();
            if (!room_) return;
            for (const auto& [k, v] : changed) room_->customProperties[k] = v;
            announce([&changed](RoomCallbacks& c) { c.onRoomPropertiesUpdate(changed); });
            return;
        }
        case Msg::PlayerEntered: {
            Player p;
            p.actorNumber = r.i32();
            p.nickname = r.s(kMaxNicknameBytes);
            if (!room_) return;
            players_.push_back(p);
            room_->playerCount = static_cast<int>(players_.size());
            announce([&p](RoomCallbacks& c) { c.onPlayerEnteredRoom(p); });
            return;
        }
        case Msg::PlayerLeft: {
            const int actor = r.i32();
            if (!room_) return;
            auto it = std::find_if(players_.begin(), players_.end(), [&](const Player& p) { return p.actorNumber == actor; });
            if (it == players_.end()) return;
            const Player gone = *it;
            players_.erase(it);
            room_->playerCount = static_cast<int>(players_.size());
            announce([&gone](RoomCallbacks& c) { c.onPlayerLeftRoom(gone); });
            return;
        }
        case Msg::NicknameChanged: {
            const int actor = r.i32();
            const std::string nick = r.s(kMaxNicknameBytes);
            for (Player& p : players_)
                if (p.actorNumber == actor) p.nickname = nick;
            if (actor == local_.actorNumber) local_.nickname = nick;  // the room's name for us (names are unique)
            return;
        }
        case Msg::ObjectCreated: {
            ObjectState o = r.object();
            if (!room_) return;
            objects_[o.viewId] = o;
            spawnRemote(o);
            return;
        }
        case Msg::ObjectDestroyed: {
            const int viewId = r.i32();
            objects_.erase(viewId);
            despawnRemote(viewId);
            return;
        }
        case Msg::RpcCall: {
            const int viewId = r.i32();
            RpcCall call;
            call.name = r.s(kMaxKeyBytes);
            call.senderActor = r.i32();
            call.args = r.args();
            if (!room_) return;
            if (onCall) onCall(viewId, call);
            if (NetworkIdentity* target = find(viewId)) target->deliver(call);
            return;
        }
        case Msg::TransformUpdate: {
            for (const Motion& m : r.motions()) {
                auto it = objects_.find(m.viewId);
                if (it == objects_.end() || it->second.owner == local_.actorNumber) continue;
                it->second.position = m.position;
                it->second.rotation = m.rotation;
                if (onMoved) onMoved(m.viewId, fromWire(m.position), fromWire(m.rotation));
                if (auto s = spawned_.find(m.viewId); s != spawned_.end())
                    if (engine::Engine* e = engine::Engine::tryCurrent())
                        if (engine::GameObject* o = e->resolve(s->second))
                            o->transform().setPositionAndRotation(fromWire(m.position), fromWire(m.rotation));
            }
            return;
        }
        case Msg::TimeAnswer: {
            const double sent = r.d();
            const double serverNow = r.d();
            const double now = steadyNow();
            const double rtt = now - sent;
            // The answer with the shortest round trip is the truest.
            if (rtt >= 0 && rtt <= bestRoundTrip_ * 1.5) {
                bestRoundTrip_ = std::min(bestRoundTrip_, rtt);
                clockOffset_ = serverNow + rtt / 2 - now;
            }
            return;
        }
        default: return;  // a newer server's message we do not know: ignored
    }
}

// --- Rooms -----------------------------------------------------------------------

bool OnlineRoomClient::requestRoom(Request kind, const std::string& name, const RoomOptions& options,
                                   const std::string& password) {
    // True means the request was sent or parked, not that the room was entered; that is told by
    // onJoinedRoom or a failure callback.
    if (name.empty()) {
        engine::log::warn("rooms: a room needs a name");
        return false;
    }
    if (state_ == ClientState::InRoom || state_ == ClientState::Joining || state_ == ClientState::Leaving) {
        engine::log::warn("rooms: cannot enter room \"" + name + "\" while in or entering another");
        return false;
    }
    hookIntoEngine();
    Pending p{kind, name, options, password};
    if (!welcomed_) {
        // Entering a room needs the service: connect first, then ask.
        pending_ = p;
        // There is one slot: a second request before Welcome replaces the first. With a connection
        // already under way there is nothing to do but wait.
        if (!peer_) return connectUsingSettings(version_.empty() ? kGameVersion : version_);
        return true;
    }
    sendRoomRequest(p);
    state_ = ClientState::Joining;
    return true;
}

void OnlineRoomClient::sendRoomRequest(const Pending& p) {
    if (p.name != sent_.name || p.kind != sent_.kind) redirects_ = 0;
    sent_ = p;
    if (p.kind == Request::Join) {
        Writer w(Msg::Join, 2);
        w.s(p.name).s(p.password);
        send(w);
        return;
    }
    Writer w(p.kind == Request::Create ? Msg::Create : Msg::JoinOrCreate, 3);
    w.s(p.name).options(p.options).s(p.password);
    send(w);
}

bool OnlineRoomClient::joinOrCreateRoom(const std::string& name, const RoomOptions& options) {
    if (offline_) return RoomClient::joinOrCreateRoom(name, options);
    return requestRoom(Request::JoinOrCreate, name, options, options.password);
}

bool OnlineRoomClient::createRoom(const std::string& name, const RoomOptions& options) {
    if (offline_) return RoomClient::createRoom(name, options);
    return requestRoom(Request::Create, name, options, options.password);
}

bool OnlineRoomClient::joinRoom(const std::string& name, const std::string& password) {
    if (offline_) return RoomClient::joinRoom(name, password);
    return requestRoom(Request::Join, name, RoomOptions{}, password);
}

// The room is held by another server of the same directory: go there and
// ask again, with the same request and password, so that server's rules
// decide. The lobby there shows the same rooms.
void OnlineRoomClient::followRedirect(const std::string& host, int port, const std::string& room) {
    if (state_ != ClientState::Joining || room != sent_.name || sent_.kind == Request::Create) {
        engine::log::warn("rooms: ignored a redirect for room \"" + room + "\" that was not asked for");
        return;
    }
    if (host.empty() || port <= 0 || port > 65535 || redirects_ >= 1)
        return redirectFailed("the room service cannot say where room \"" + room + "\" is");
    ++redirects_;
    engine::log::info("rooms: room \"" + room + "\" is on " + host + ":" + std::to_string(port) + ", going there");
    if (homeHost_.empty()) {
        homeHost_ = settings_.host;
        homePort_ = settings_.port;
    }
    // At once: the client's host has one peer slot.
    if (host_ && peer_) host_->disconnectNow(peer_, 0);
    peer_ = 0;
    settings_.host = host;
    settings_.port = port;
    pending_ = sent_;
    following_ = true;
    if (!openConnection()) redirectFailed("cannot reach the server of room \"" + room + "\"");
}

void OnlineRoomClient::redirectFailed(const std::string& reason) {
    engine::log::warn("rooms: join refused: " + reason);
    following_ = false;
    pending_ = {};
    if (state_ == ClientState::Joining) state_ = ClientState::InLobby;
    announce([&reason](RoomCallbacks& c) { c.onJoinRoomFailed(reason); });
}

void OnlineRoomClient::applyListChanges(Reader& r) {
    std::vector<RoomInfo> changed = r.roomInfos();
    const std::vector<std::string> gone = r.names(100000, kMaxNameBytes);
    if (state_ != ClientState::InLobby) return;
    for (const std::string& name : gone)
        std::erase_if(roomList_, [&](const RoomInfo& info) { return info.name == name; });
    for (RoomInfo& info : changed) {
        auto it = std::find_if(roomList_.begin(), roomList_.end(), [&](const RoomInfo& x) { return x.name == info.name; });
        if (it != roomList_.end()) *it = std::move(info);
        else roomList_.push_back(std::move(info));
    }
    // The order of a whole list: by name.
    std::sort(roomList_.begin(), roomList_.end(), [](const RoomInfo& a, const RoomInfo& b) { return a.name < b.name; });
    auto list = roomList_;
    announce([&list](RoomCallbacks& c) { c.onRoomListUpdate(list); });
}

bool OnlineRoomClient::checkPassword(const std::string& room, const std::string& password) {
    if (offline_) return RoomClient::checkPassword(room, password);
    if (!welcomed_ || room.empty()) return false;
    Writer w(Msg::CheckPassword, 2);
    w.s(room).s(password);
    send(w);
    return true;
}

bool OnlineRoomClient::leaveRoom() {
    if (offline_) return RoomClient::leaveRoom();
    if (state_ != ClientState::InRoom) return false;
    // The room is kept until the server answers with Left; Leaving meanwhile blocks new entry
    // requests and property changes.
    state_ = ClientState::Leaving;
    Writer w(Msg::Leave, 0);
    send(w);
    return true;
}

void OnlineRoomClient::enteredRoom(Reader& r) {
    RoomInfo info = r.roomInfo();
    const bool created = r.b();
    std::vector<Player> players = r.players();
    std::vector<ObjectState> objects = r.objects();
    (void)created;
    room_ = info;
    players_.clear();
    for (Player& p : players) {
        p.isLocal = p.actorNumber == local_.actorNumber;
        if (p.isLocal) local_.nickname = p.nickname;  // unique in the room, maybe numbered
        players_.push_back(p);
    }
    room_->playerCount = static_cast<int>(players_.size());
    objects_.clear();
    state_ = ClientState::InRoom;
    engine::log::info("rooms: entered room \"" + info.name + "\" with " + std::to_string(players_.size()) + " players");
    for (const ObjectState& o : objects) {
        objects_[o.viewId] = o;
        spawnRemote(o);
    }
    announce([](RoomCallbacks& c) { c.onJoinedRoom(); });
    // Listeners learn every property at once on entry (the race clock reads "val").
    const Properties all = room_ ? room_->customProperties : Properties{};
    announce([&all](RoomCallbacks& c) { c.onRoomPropertiesUpdate(all); });
}

void OnlineRoomClient::leaveRoomLocally() {
    // Ids are stored, not pointers, so an object the game destroyed on its own is simply not
    // found. Only copies of other owners' objects are in spawned_.
    for (const auto& [viewId, id] : spawned_)
        if (engine::Engine* e = engine::Engine::tryCurrent())
            if (engine::GameObject* o = e->resolve(id)) e->destroy(*o);
    spawned_.clear();
    objects_.clear();
    dropRoom();
}

bool OnlineRoomClient::setCustomProperties(const Properties& changed) {
    if (offline_) return RoomClient::setCustomProperties(changed);
    if (!room_ || state_ != ClientState::InRoom) return false;
    // The server echoes the change to every member, this one included, so
    // everybody applies it in the same order.
    Writer w(Msg::SetProperties, 1);
    w.properties(changed);
    send(w);
    return true;
}

double OnlineRoomClient::serverTime() const {
    // Before the first Welcome there is no offset, so the base clock serves; after a loss the last
    // offset stays in use and the time runs on.
    if (offline_ || !everWelcomed_) return RoomClient::serverTime();
    return steadyNow() + clockOffset_;
}

void OnlineRoomClient::setNickName(std::string name) {
    if (name.size() > kMaxNicknameBytes) name.resize(kMaxNicknameBytes);
    const bool changed = name != local_.nickname;
    local_.nickname = std::move(name);
    for (Player& p : players_)
        if (p.isLocal) p.nickname = local_.nickname;
    if (changed && welcomed_ && !offline_) {
        Writer w(Msg::SetNickname, 1);
        w.s(local_.nickname);
        send(w);
    }
}

// --- Objects and calls ---------------------------------------------------------------

engine::GameObject* OnlineRoomClient::instantiate(const std::string& resource, const engine::vec3& position,
                                                  const engine::quat& rotation) {
    engine::GameObject* made = RoomClient::instantiate(resource, position, rotation);
    if (!made || offline_) return made;
    // The base call has attached the identity and its view id, so it is used without a null test.
    NetworkIdentity* identity = made->getComponent<NetworkIdentity>();
    ObjectState o;
    o.viewId = identity->viewId();
    o.owner = local_.actorNumber;
    o.resource = resource;
    o.position = toWire(position);
    o.rotation = toWire(rotation);
    objects_[o.viewId] = o;
    Writer w(Msg::Instantiate, 4);
    w.i(o.viewId).s(resource).vec(o.position).rot(o.rotation);
    send(w);
    return made;
}

int OnlineRoomClient::createObject(const std::string& resource, const engine::vec3& position, const engine::quat& rotation) {
    if (!inRoom() || offline_) return 0;
    // Cycles through 1 to kViewIdsPerActor - 1, never 0. If the block were 1000, 999 would be
    // followed by 1, and number 7 of actor 3 would become view id 3007; blocks of different actors
    // do not overlap.
    lastObjectNumber_ = lastObjectNumber_ % (kViewIdsPerActor - 1) + 1;
    ObjectState o;
    o.viewId = local_.actorNumber * kViewIdsPerActor + lastObjectNumber_;
    o.owner = local_.actorNumber;
    o.resource = resource;
    o.position = toWire(position);
    o.rotation = toWire(rotation);
    // No engine object is made, only the record and the message, so the caller reports movement
    // itself through sendTransform().
    objects_[o.viewId] = o;
    Writer w(Msg::Instantiate, 4);
    w.i(o.viewId).s(resource).vec(o.position).rot(o.rotation);
    send(w);
    return o.viewId;
}

void OnlineRoomClient::sendTransform(int viewId, const engine::vec3& position, const engine::quat& rotation) {
    Writer w(Msg::Transform, 3);
    w.i(viewId).vec(toWire(position)).rot(toWire(rotation));
    // Sent unreliably on its own channel: a lost pose is made up for by the next one.
    send(w, kMotion, false);
}

void OnlineRoomClient::sendOwnTransforms(double now) {
    if (now < nextTransformSend_) return;
    // At a sendRate_ of 20 the next batch is due 0.05 seconds later. Counting from now, not from
    // the missed due time, avoids a burst after a long frame.
    nextTransformSend_ = now + 1.0 / sendRate_;
    for (int viewId : ownedObjects_)
        if (NetworkIdentity* n = find(viewId))
            sendTransform(viewId, n->gameObject().transform().position(), n->gameObject().transform().rotation());
}

void OnlineRoomClient::sendCall(int viewId, const std::string& name, RpcTarget to, const RpcArgs& args) {
    Writer w(Msg::Rpc, 4);
    w.i(viewId).s(name).i(targetCode(to)).args(args);
    send(w);
}

void OnlineRoomClient::rpc(NetworkIdentity& target, const std::string& name, RpcTarget to, const RpcArgs& args) {
    RoomClient::rpc(target, name, to, args);  // runs what belongs to this peer at once
    if (offline_ || !inRoom()) return;
    if (to == RpcTarget::Owner && target.isOwnedLocally()) return;
    if (to == RpcTarget::Owner) {
        // The service checks a call on another's object against where the
        // sender stands: it learns that first, in order.
        for (int viewId : ownedObjects_)
            if (NetworkIdentity* n = find(viewId)) {
                Writer w(Msg::Transform, 3);
                w.i(viewId).vec(toWire(n->gameObject().transform().position())).rot(toWire(n->gameObject().transform().rotation()));
                send(w);
            }
    }
    sendCall(target.viewId(), name, to, args);
}

void OnlineRoomClient::sendCast(const std::string& name, const std::vector<int>& viewIds, const RpcArgs& args, bool reliable) {
    // Casts share the motion channel: an unreliable one never overtakes a
    // reliable one sent after it there.
    for (std::size_t from = 0; from < viewIds.size(); from += kMaxCastTargets) {
        const std::size_t n = std::min(kMaxCastTargets, viewIds.size() - from);
        Writer w(Msg::Cast, 3);
        w.s(name).array(n);
        for (std::size_t i = 0; i < n; ++i) w.i(viewIds[from + i]);
        w.args(args);
        send(w, kMotion, reliable);
    }
}

void OnlineRoomClient::cast(const std::string& name, const std::vector<int>& viewIds, const RpcArgs& args, bool reliable) {
    RoomClient::cast(name, viewIds, args, reliable);  // objects owned here run it at once
    if (offline_ || !inRoom()) return;
    std::vector<int> others;
    for (int id : viewIds)
        if (auto it = objects_.find(id); it != objects_.end() && it->second.owner != local_.actorNumber) others.push_back(id);
    if (!others.empty()) sendCast(name, others, args, reliable);
}

void OnlineRoomClient::spawnRemote(const ObjectState& o) {
    // Three reasons to make no copy: spawning is turned off, the object is this player's own and
    // already exists here, or a copy is already there.
    if (!settings_.spawnRemoteObjects || o.owner == local_.actorNumber || spawned_.count(o.viewId)) return;
    engine::Engine* e = engine::Engine::tryCurrent();
    if (!e || !e->hasResource(o.resource)) return;
    engine::GameObject* made = e->instantiate(o.resource, fromWire(o.position), fromWire(o.rotation));
    if (!made) return;
    NetworkIdentity* identity = made->getComponent<NetworkIdentity>();
    if (!identity) identity = &made->addComponent<NetworkIdentity>();
    // A resource may bring its own identity; either way it takes the number and owner from the
    // server's record, so that calls by view id reach the copy.
    adoptIdentity(*identity, o.viewId, o.owner);
    spawned_[o.viewId] = made->id();
}

void OnlineRoomClient::despawnRemote(int viewId) {
    auto it = spawned_.find(viewId);
    if (it == spawned_.end()) return;
    if (engine::Engine* e = engine::Engine::tryCurrent())
        if (engine::GameObject* o = e->resolve(it->second)) e->destroy(*o);
    // Dropped from the map even when the engine or the object is already gone, so the id can be
    // spawned again.
    spawned_.erase(it);
}

}  // namespace rooms
