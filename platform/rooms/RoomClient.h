// The room-service client as the game uses it: connection and offline mode,
// the lobby and its room list, rooms with custom properties, networked
// objects with owners, remote calls by name and the server time.
//
// Requests return at once; what they lead to (entering a room, the lobby,
// property changes) is applied and announced together in a later frame's
// platform poll, the way answers from a server would arrive. In offline
// mode everything happens locally: one local player, a local room, local
// objects. The online side (OnlineRoomClient, a room server over ENet)
// overrides the virtual operations; this base alone has no server, so
// connecting and joining online simply wait: no room, no error, nothing
// announced.
#pragma once

#include "platform/engine/Math.h"
#include "platform/rooms/RoomCallbacks.h"
#include "platform/rooms/RoomTypes.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine {
class GameObject;
}

namespace rooms {

class NetworkIdentity;

inline constexpr const char* kGameVersion = "v4.2";

enum class ClientState { Disconnected, Connecting, ConnectedToMaster, InLobby, Joining, InRoom, Leaving };

class RoomClient {
public:
    RoomClient();
    virtual ~RoomClient();
    RoomClient(const RoomClient&) = delete;
    RoomClient& operator=(const RoomClient&) = delete;

    // --- Connection ---
    // Offline: connected at once (announced as connected to the master).
    virtual bool connectUsingSettings(const std::string& gameVersion);
    virtual void disconnect();
    // Switching on announces "connected to master"; switching off drops a
    // local room and its objects.
    virtual void setOfflineMode(bool on);
    bool offlineMode() const { return offline_; }
    ClientState state() const { return state_; }
    bool isConnected() const { return state_ != ClientState::Disconnected && state_ != ClientState::Connecting; }
    bool inLobby() const { return state_ == ClientState::InLobby; }
    bool inRoom() const { return state_ == ClientState::InRoom; }
    // The peer that speaks for the room's own objects (scene identities).
    bool isMasterClient() const { return inRoom() && offline_; }

    // --- Lobby ---
    const std::vector<RoomInfo>& roomList() const { return roomList_; }

    // --- Rooms ---
    // Offline, all three enter a local room of that name. False when the
    // request cannot be made now (already in or entering a room, no name,
    // not connected); a refusal that needs the room is announced instead.
    virtual bool joinOrCreateRoom(const std::string& name, const RoomOptions& options);
    virtual bool createRoom(const std::string& name, const RoomOptions& options);
    // `password`: the room's password, checked by the server (offline: ignored).
    virtual bool joinRoom(const std::string& name, const std::string& password = {});
    // Leaves the room; the client returns to the lobby and announces both.
    virtual bool leaveRoom();
    // Asks the service whether `password` opens the room (a locked room's
    // join screen); onPasswordChecked answers. Offline every room is open.
    virtual bool checkPassword(const std::string& room, const std::string& password);

    // The current room, or nullptr outside a room.
    const RoomInfo* currentRoom() const { return room_ ? &*room_ : nullptr; }
    // Replaces the given keys, keeps the others, announces the changed keys.
    virtual bool setCustomProperties(const Properties& changed);
    int playerCount() const { return room_ ? room_->playerCount : 0; }
    const std::vector<Player>& players() const { return players_; }

    // Seconds, equal on all peers of a room (offline: this process's clock).
    virtual double serverTime() const;

    virtual void setNickName(std::string name) { local_.nickname = std::move(name); }
    const std::string& nickName() const { return local_.nickname; }
    const Player& localPlayer() const { return local_; }

    // --- Networked objects ---
    // Builds the named engine resource at a position and rotation, owned by
    // this peer; nullptr outside a room or for an unknown resource.
    virtual engine::GameObject* instantiate(const std::string& resource, const engine::vec3& position,
                                            const engine::quat& rotation);
    NetworkIdentity* find(int viewId) const;

    // Sends a remote call addressed to an object. "All" runs at once on this
    // peer too, "Owner" runs at once when the owner is this peer.
    virtual void rpc(NetworkIdentity& target, const std::string& name, RpcTarget to, const RpcArgs& args);
    // One call to the owners of many objects, each addressed to its own
    // object, as one message to the service (a host's sample to all its
    // viewers). Unreliable casts may be lost, never overtake the reliable
    // ones sent after them, and a stale one is dropped. Objects owned here
    // run the call at once.
    virtual void cast(const std::string& name, const std::vector<int>& viewIds, const RpcArgs& args, bool reliable);

    // How often owned objects send their position and rotation, per second.
    void setSendRate(int perSecond) { sendRate_ = perSecond < 1 ? 1 : perSecond; }
    int sendRate() const { return sendRate_; }

    // --- Notifications ---
    [[nodiscard]] Subscription subscribe(RoomCallbacks& callbacks);

    // Identities register themselves (NetworkIdentity.h).
    void registerIdentity(NetworkIdentity& identity);
    void unregisterIdentity(NetworkIdentity& identity);

protected:
    // Runs `apply` (state changes) and then the notifications in a later
    // platform poll; skipped when this client is gone by then.
    void later(std::function<void()> apply);
    void announce(const std::function<void(RoomCallbacks&)>& call);
    bool enterLocalRoom(const std::string& name, const RoomOptions& options);
    void dropRoom();
    // Gives an object made from a peer's message its number and owner.
    void adoptIdentity(NetworkIdentity& identity, int viewId, int ownerActor);
    static constexpr int kViewIdsPerActor = 1000;

    bool offline_ = false;
    ClientState state_ = ClientState::Disconnected;
    std::optional<RoomInfo> room_;
    std::vector<Player> players_;
    std::vector<RoomInfo> roomList_;
    Player local_{1, {}, true};
    int lastObjectNumber_ = 0;
    std::map<int, NetworkIdentity*> identities_;  // entries leave in the identity's onDestroy
    std::vector<int> ownedObjects_;
    std::shared_ptr<std::vector<RoomCallbacks*>> listeners_;
    std::shared_ptr<bool> alive_;
    double clockStart_ = 0.0;
    bool warnedNoService_ = false;
    int sendRate_ = 20;
};

// The process-wide client.
RoomClient& client();
// Replaces it (tests, the online client); nullptr gives a fresh offline-capable client.
std::unique_ptr<RoomClient> setClient(std::unique_ptr<RoomClient> next);

}  // namespace rooms
