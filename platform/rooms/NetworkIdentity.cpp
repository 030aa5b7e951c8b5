/*
 * Answers who owns a networked object and routes named calls to and from it. Scene objects number
 * themselves in awake() and register with the client, calls go out through the client, and
 * deliver() runs the handlers for those that come in.
 */
#include "platform/rooms/NetworkIdentity.h"

#include "platform/engine/GameObject.h"
#include "platform/rooms/RoomClient.h"

#include <algorithm>

namespace rooms {

bool NetworkIdentity::isOwnedLocally() const {
    const RoomClient& c = client();
    // Owner 0 is the room itself, so the master client acts for it.
    if (ownerActor_ == 0) return c.isMasterClient();
    return c.inRoom() && ownerActor_ == c.localPlayer().actorNumber;
}

std::string NetworkIdentity::ownerNickname() const {
    const RoomClient& c = client();
    if (ownerActor_ == 0) return {};
    if (ownerActor_ == c.localPlayer().actorNumber) return c.nickName();
    for (const Player& p : c.players())
        if (p.actorNumber == ownerActor_) return p.nickname;
    return {};
}

bool NetworkIdentity::hasRpc(const std::string& name) const {
    return std::any_of(handlers_.begin(), handlers_.end(), [&](const auto& h) { return h.first == name; });
}

void NetworkIdentity::rpc(const std::string& name, RpcTarget target, RpcArgs args) { client().rpc(*this, name, target, args); }

int NetworkIdentity::deliver(const RpcCall& call) {
    // Copy first: a handler may register more handlers.
    auto handlers = handlers_;
    int ran = 0;
    for (auto& [name, handler] : handlers) {
        if (name != call.name) continue;
        handler(call);
        ++ran;
    }
    return ran;
}

void NetworkIdentity::awake() {
    // An identity that already has a number keeps it; sceneId 7 becomes view 7, owned by the room.
    if (sceneId > 0 && viewId_ == 0) {
        viewId_ = sceneId;
        ownerActor_ = 0;
        client().registerIdentity(*this);
    }
}

void NetworkIdentity::onDestroy() { client().unregisterIdentity(*this); }

}  // namespace rooms
