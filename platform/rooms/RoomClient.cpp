#include "platform/rooms/RoomClient.h"

#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/rooms/NetworkIdentity.h"
#include "platform/services/Services.h"

#include <algorithm>
#include <chrono>

namespace rooms {
namespace {

double steadySeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

RoomClient::RoomClient()
    : listeners_(std::make_shared<std::vector<RoomCallbacks*>>()),
      alive_(std::make_shared<bool>(true)),
      clockStart_(steadySeconds()) {}

RoomClient::~RoomClient() = default;

// The posted task carries a weak reference to alive_, which expires with the client, because apply
// usually holds a raw this.
void RoomClient::later(std::function<void()> apply) {
    std::weak_ptr<bool> alive = alive_;
    services::mainThread().post([alive, apply = std::move(apply)] {
        if (!alive.expired()) apply();
    });
}

void RoomClient::announce(const std::function<void(RoomCallbacks&)>& call) {
    // A listener may unsubscribe another (or itself) while we deliver.
    std::vector<RoomCallbacks*> snapshot = *listeners_;
    for (RoomCallbacks* target : snapshot) {
        // Skips a pointer whose component has unsubscribed since the copy and may already be
        // destroyed. A component that subscribes during delivery first hears the next
        // announcement.
        if (std::find(listeners_->begin(), listeners_->end(), target) == listeners_->end()) continue;
        call(*target);
    }
}

Subscription RoomClient::subscribe(RoomCallbacks& callbacks) {
    listeners_->push_back(&callbacks);
    return Subscription(listeners_, &callbacks);
}

// --- Connection ------------------------------------------------------------

bool RoomClient::connectUsingSettings(const std::string& gameVersion) {
    if (offline_) {
        later([this] {
            // Raises only a client that disconnect() had put back to Disconnected; a room entered
            // before the poll keeps its state.
            if (state_ == ClientState::Disconnected) state_ = ClientState::ConnectedToMaster;
            announce([](RoomCallbacks& c) { c.onConnectedToMaster(); });
        });
        return true;
    }
    if (!warnedNoService_) {
        engine::log::info("rooms: no room service configured; connecting (" + gameVersion + ") waits");
        warnedNoService_ = true;
    }
    if (state_ == ClientState::Disconnected) state_ = ClientState::Connecting;
    return true;
}

void RoomClient::disconnect() {
    // Read before dropRoom(), which can change the state. A client still Connecting counts as
    // connected here, and a second call announces nothing.
    bool wasConnected = state_ != ClientState::Disconnected;
    dropRoom();
    state_ = ClientState::Disconnected;
    if (!wasConnected) return;
    later([this] { announce([](RoomCallbacks& c) { c.onDisconnected("disconnected by the client"); }); });
}

void RoomClient::setOfflineMode(bool on) {
    if (on == offline_) return;
    dropRoom();
    offline_ = on;
    if (on) {
        state_ = ClientState::ConnectedToMaster;
        later([this] { announce([](RoomCallbacks& c) { c.onConnectedToMaster(); }); });
    } else {
        state_ = ClientState::Disconnected;
    }
}

// --- Rooms -----------------------------------------------------------------

bool RoomClient::enterLocalRoom(const std::string& name, const RoomOptions& options) {
    if (name.empty()) {
        engine::log::warn("rooms: a room needs a name");
        return false;
    }
    if (state_ == ClientState::InRoom || state_ == ClientState::Joining || state_ == ClientState::Leaving) {
        engine::log::warn("rooms: cannot enter room \"" + name + "\" while in or entering another");
        return false;
    }
    // Set at once, so that a second request before the poll is refused by the check above.
    state_ = ClientState::Joining;
    later([this, name, options] {
        if (state_ != ClientState::Joining) return;  // dropped meanwhile
        RoomInfo info;
        info.name = name;
        info.playerCount = 1;
        info.maxPlayers = options.maxPlayers;
        info.isOpen = options.isOpen;
        info.isVisible = options.isVisible;
        info.customProperties = options.customProperties;
        room_ = info;
        players_ = {local_};
        state_ = ClientState::InRoom;
        announce([](RoomCallbacks& c) { c.onJoinedRoom(); });
        // Listeners learn the room's properties on entry, as they would from a server.
        Properties all = room_ ? room_->customProperties : Properties{};
        // The copy is needed because a listener may call setCustomProperties(), which edits room_
        // at once, or may have dropped the room in onJoinedRoom.
        announce([&all](RoomCallbacks& c) { c.onRoomPropertiesUpdate(all); });
    });
    return true;
}

bool RoomClient::joinOrCreateRoom(const std::string& name, const RoomOptions& options) {
    if (offline_) return enterLocalRoom(name, options);
    engine::log::debug("rooms: no room service; joining \"" + name + "\" waits");
    return false;
}

bool RoomClient::createRoom(const std::string& name, const RoomOptions& options) {
    if (offline_) return enterLocalRoom(name, options);
    engine::log::debug("rooms: no room service; creating \"" + name + "\" waits");
    return false;
}

bool RoomClient::joinRoom(const std::string& name, const std::string& /*password*/) {
    if (offline_) return enterLocalRoom(name, RoomOptions{});
    engine::log::debug("rooms: no room service; joining \"" + name + "\" waits");
    return false;
}

void RoomClient::dropRoom() {
    if (engine::Engine* e = engine::Engine::tryCurrent()) {
        // An object destroyed earlier has left identities_, so find() gives nullptr and its number
        // is passed over.
        for (int id : ownedObjects_)
            if (NetworkIdentity* n = find(id)) e->destroy(n->gameObject());
    }
    ownedObjects_.clear();
    room_.reset();
    players_.clear();
    if (state_ == ClientState::InRoom || state_ == ClientState::Joining || state_ == ClientState::Leaving)
        state_ = offline_ ? ClientState::ConnectedToMaster : ClientState::Disconnected;
}

bool RoomClient::leaveRoom() {
    if (state_ != ClientState::InRoom) return false;
    // room_ and players_ stay readable until the poll, but inRoom() is false from here on, which
    // refuses new objects and property changes.
    state_ = ClientState::Leaving;
    later([this] {
        if (state_ != ClientState::Leaving) return;
        dropRoom();
        // Replaces the state dropRoom() chose, and comes before the announcements so that a
        // listener of onLeftRoom may already enter another room.
        state_ = ClientState::InLobby;
        announce([](RoomCallbacks& c) { c.onLeftRoom(); });
        announce([](RoomCallbacks& c) { c.onJoinedLobby(); });
    });
    return true;
}

bool RoomClient::setCustomProperties(const Properties& changed) {
    if (!room_ || state_ != ClientState::InRoom) return false;
    // The room holds the new values at once; only the notification waits. With {map: a, val: 1}
    // stored, a change of {val: 2} leaves {map: a, val: 2} and announces {val: 2}.
    for (const auto& [key, value] : changed) room_->customProperties[key] = value;
    later([this, changed] { announce([&changed](RoomCallbacks& c) { c.onRoomPropertiesUpdate(changed); }); });
    return true;
}

double RoomClient::serverTime() const { return steadySeconds() - clockStart_; }

// --- Networked objects -----------------------------------------------------

engine::GameObject* RoomClient::instantiate(const std::string& resource, const engine::vec3& position,
                                            const engine::quat& rotation) {
    engine::Engine* e = engine::Engine::tryCurrent();
    if (!inRoom() || !e) {
        engine::log::warn("rooms: \"" + resource + "\" can only be created inside a room");
        return nullptr;
    }
    engine::GameObject* object = e->instantiate(resource, position, rotation);
    if (!object) return nullptr;
    NetworkIdentity* identity = object->getComponent<NetworkIdentity>();
    if (!identity) identity = &object->addComponent<NetworkIdentity>();
    // Identity numbers: owner actor x 1000 + a counter; 1..999 are left to
    // the scene's own objects.
    lastObjectNumber_ = lastObjectNumber_ % (kViewIdsPerActor - 1) + 1;
    // For actor 1 the first object gets 1 x 1000 + 1 = 1001. The counter runs up to 999, then 999
    // % 999 + 1 brings it back to 1; it is not reset between rooms.
    identity->viewId_ = local_.actorNumber * kViewIdsPerActor + lastObjectNumber_;
    identity->ownerActor_ = local_.actorNumber;
    registerIdentity(*identity);
    ownedObjects_.push_back(identity->viewId_);
    return object;
}

void RoomClient::adoptIdentity(NetworkIdentity& identity, int viewId, int ownerActor) {
    // The map is keyed by viewId_, so the entry under the old number has to go before the number
    // changes.
    unregisterIdentity(identity);
    identity.viewId_ = viewId;
    identity.ownerActor_ = ownerActor;
    registerIdentity(identity);
}

NetworkIdentity* RoomClient::find(int viewId) const {
    auto it = identities_.find(viewId);
    return it == identities_.end() ? nullptr : it->second;
}

void RoomClient::registerIdentity(NetworkIdentity& identity) {
    if (identity.viewId_ <= 0) return;
    auto [it, inserted] = identities_.emplace(identity.viewId_, &identity);
    // emplace keeps the first holder of a number; registering the same identity twice is silent.
    if (!inserted && it->second != &identity) {
        engine::log::warn("rooms: identity " + std::to_string(identity.viewId_) + " is already taken by \"" +
                          it->second->gameObject().name() + "\"; \"" + identity.gameObject().name() + "\" is not addressable");
    }
}

void RoomClient::unregisterIdentity(NetworkIdentity& identity) {
    auto it = identities_.find(identity.viewId_);
    // An identity that lost its number to another must not remove the holder's entry.
    if (it != identities_.end() && it->second == &identity) identities_.erase(it);
}

void RoomClient::rpc(NetworkIdentity& target, const std::string& name, RpcTarget to, const RpcArgs& args) {
    if (!inRoom()) {
        engine::log::warn("rooms: remote call \"" + name + "\" needs a room");
        return;
    }
    RpcCall call{name, args, local_.actorNumber};
    // Others never runs here, and Owner does so only for an object this peer owns.
    bool runHere = to == RpcTarget::All || (to == RpcTarget::Owner && target.isOwnedLocally());
    if (runHere && target.deliver(call) == 0)
        engine::log::warn("rooms: \"" + target.gameObject().name() + "\" has no handler for \"" + name + "\"");
    // Offline there are no other peers; the online client sends the rest.
}

void RoomClient::cast(const std::string& name, const std::vector<int>& viewIds, const RpcArgs& args, bool reliable) {
    (void)reliable;
    if (!inRoom()) return;
    const RpcCall call{name, args, local_.actorNumber};
    for (int id : viewIds)
        if (NetworkIdentity* target = find(id); target && target->isOwnedLocally()) target->deliver(call);
}

bool RoomClient::checkPassword(const std::string& room, const std::string& password) {
    (void)password;
    if (!offline_) return false;  // no service to ask
    later([this, room] { announce([&room](RoomCallbacks& c) { c.onPasswordChecked(room, true, {}); }); });
    return true;
}

// --- The process-wide client -------------------------------------------------

namespace {
// Built on first use. Returning the pointer by reference lets setClient() exchange the client in
// place.
std::unique_ptr<RoomClient>& slot() {
    static std::unique_ptr<RoomClient> instance = std::make_unique<RoomClient>();
    return instance;
}
}  // namespace

RoomClient& client() { return *slot(); }

// The caller gets the previous client and its ownership. Subscriptions do not move to the new one,
// and references taken from client() end with the old one.
std::unique_ptr<RoomClient> setClient(std::unique_ptr<RoomClient> next) {
    if (!next) next = std::make_unique<RoomClient>();
    std::swap(slot(), next);
    return next;
}

}  // namespace rooms
