// The network identity of a networked object: an identity number equal on
// every peer, the owning player, and the remote-call handlers that the
// object's components registered by name. Objects made through
// RoomClient::instantiate get one; a scene object that must be addressed by
// every peer (the race controller) carries one with a fixed sceneId.
#pragma once

#include "platform/engine/Component.h"
#include "platform/rooms/RoomTypes.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace rooms {

class NetworkIdentity : public engine::Component {
public:
    using Handler = std::function<void(const RpcCall&)>;

    // Set by the scene builder for scene objects (1..999); 0 for instantiated ones.
    int sceneId = 0;

    int viewId() const { return viewId_; }
    int ownerActor() const { return ownerActor_; }  // 0: the room's own (scene) object
    bool isOwnedLocally() const;
    std::string ownerNickname() const;

    // Runs `handler` for every remote call of this name that reaches this object.
    void registerRpc(const std::string& name, Handler handler) { handlers_.emplace_back(name, std::move(handler)); }
    bool hasRpc(const std::string& name) const;
    // Sends a remote call addressed to this object.
    void rpc(const std::string& name, RpcTarget target, RpcArgs args = {});

    // Called by the room client when a call reaches this copy; returns the
    // number of handlers that ran.
    int deliver(const RpcCall& call);

    void awake() override;
    void onDestroy() override;

private:
    friend class RoomClient;
    int viewId_ = 0;
    int ownerActor_ = 0;
    std::vector<std::pair<std::string, Handler>> handlers_;
};

}  // namespace rooms
