// The room client online: the same interface as the offline client, served
// by the room service of airstrafe-server over ENet (PROTOCOL.md).
//
// Network work happens in poll(), which the client hooks into the current
// engine's frame step 1 by itself, so every notification, remote call and
// object change reaches game code on the main thread in that step. After a
// lost connection it reconnects and returns to the lobby on its own (the
// lobby notifications follow); a failed first connect is reported instead.
// Offline mode still works exactly as in the base class.
//
//     rooms::setClient(std::make_unique<rooms::OnlineRoomClient>(
//         rooms::OnlineSettings{.host = "127.0.0.1", .port = 8471}));
//     rooms::client().connectUsingSettings(rooms::kGameVersion);
#pragma once

#include "platform/engine/PollHook.h"
#include "platform/engine/ObjectId.h"
#include "platform/rooms/Protocol.h"
#include "platform/rooms/RoomClient.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace engine {
class Engine;
}

namespace rooms {

namespace net {
class Host;
}

struct OnlineSettings {
    std::string host = "127.0.0.1";
    int port = 8471;
    // Builds the engine copies of other peers' objects. Tools and tests that
    // drive several clients in one process keep only the object table.
    bool spawnRemoteObjects = true;
    double reconnectMaxSeconds = 10.0;
};

class OnlineRoomClient : public RoomClient {
public:
    explicit OnlineRoomClient(OnlineSettings settings);
    ~OnlineRoomClient() override;

    bool connectUsingSettings(const std::string& gameVersion) override;
    void disconnect() override;
    void setOfflineMode(bool on) override;
    bool joinOrCreateRoom(const std::string& name, const RoomOptions& options) override;
    bool createRoom(const std::string& name, const RoomOptions& options) override;
    bool joinRoom(const std::string& name, const std::string& password = {}) override;
    bool leaveRoom() override;
    bool checkPassword(const std::string& room, const std::string& password) override;
    void cast(const std::string& name, const std::vector<int>& viewIds, const RpcArgs& args, bool reliable) override;
    bool setCustomProperties(const Properties& changed) override;
    double serverTime() const override;
    void setNickName(std::string name) override;
    engine::GameObject* instantiate(const std::string& resource, const engine::vec3& position,
                                    const engine::quat& rotation) override;
    void rpc(NetworkIdentity& target, const std::string& name, RpcTarget to, const RpcArgs& args) override;

    // Services the connection and delivers what arrived. Runs by itself in
    // frame step 1; tools without an engine call it in their own loop.
    void poll();

    // --- For tools and tests (no engine objects needed) ---
    // An owned object in the room's table; its identity number, 0 outside a room.
    int createObject(const std::string& resource, const engine::vec3& position, const engine::quat& rotation);
    void sendTransform(int viewId, const engine::vec3& position, const engine::quat& rotation);
    void sendCall(int viewId, const std::string& name, RpcTarget to, const RpcArgs& args);
    void sendCast(const std::string& name, const std::vector<int>& viewIds, const RpcArgs& args, bool reliable);
    // Sends raw bytes as if they were a message (security tests).
    void sendRaw(const std::vector<std::uint8_t>& bytes, bool reliable = true);
    // Every object of the current room by identity number, own ones included.
    const std::map<int, protocol::ObjectState>& objects() const { return objects_; }
    std::function<void(int viewId, const RpcCall&)> onCall;
    std::function<void(int viewId, const engine::vec3&, const engine::quat&)> onMoved;
    std::function<void(const std::string& request, const std::string& reason)> onRefused;
    std::function<void(protocol::Msg type, std::size_t bytes)> onMessage;  // every message from the server

private:
    enum class Request { None, JoinOrCreate, Create, Join };
    struct Pending {
        Request kind = Request::None;
        std::string name;
        RoomOptions options;
        std::string password;
    };

    void hookIntoEngine();
    bool openConnection();
    void closeConnection();
    bool requestRoom(Request kind, const std::string& name, const RoomOptions& options, const std::string& password);
    void sendRoomRequest(const Pending& p);
    void send(protocol::Writer& w, std::uint8_t channel = protocol::kControl, bool reliable = true);
    void handle(const std::vector<std::uint8_t>& data);
    void handleMessage(protocol::Reader& r);
    void onLost(const std::string& reason, std::uint32_t code);
    void enteredRoom(protocol::Reader& r);
    void spawnRemote(const protocol::ObjectState& o);
    void despawnRemote(int viewId);
    void leaveRoomLocally();
    void sendOwnTransforms(double now);
    void applyListChanges(protocol::Reader& r);
    void followRedirect(const std::string& host, int port, const std::string& room);
    void redirectFailed(const std::string& reason);

    OnlineSettings settings_;
    std::unique_ptr<net::Host> host_;
    std::uint32_t peer_ = 0;
    bool peerConnected_ = false;
    bool welcomed_ = false;
    bool everWelcomed_ = false;
    bool wantOnline_ = false;
    std::string version_;
    Pending pending_;
    Pending sent_;           // the room request the server is answering
    bool following_ = false;  // connecting to the server a redirect named, for sent_
    int redirects_ = 0;       // followed for sent_: one is enough, a second means servers disagree
    std::string homeHost_;    // the configured server, where a lost connection returns to
    int homePort_ = 0;
    double reconnectAt_ = 0.0;
    double reconnectDelay_ = 1.0;
    double clockOffset_ = 0.0;  // server time - local steady time
    double bestRoundTrip_ = 1e9;
    double nextTimeRequest_ = 0.0;
    double nextTransformSend_ = 0.0;
    std::map<int, protocol::ObjectState> objects_;
    std::map<int, engine::ObjectId> spawned_;  // other peers' objects built in the engine
    engine::PollHook hook_;
};

}  // namespace rooms
