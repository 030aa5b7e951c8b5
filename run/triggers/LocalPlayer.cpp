/*
 * Two ownership tests for level triggers, both asking the network identity first; only the first
 * can fall back on the controller's own flag.
 */
#include "run/triggers/LocalPlayer.h"

#include "platform/engine/GameObject.h"
#include "platform/rooms/NetworkIdentity.h"
#include "run/BHopController.h"

namespace run {

BHopController* localPlayerController(engine::GameObject& object) {
    auto* bhop = object.getComponent<BHopController>();
    if (!bhop) return nullptr;
    // An identity decides alone once present: isLocal is not consulted.
    if (auto* identity = object.getComponent<rooms::NetworkIdentity>())
        return identity->isOwnedLocally() ? bhop : nullptr;
    return bhop->isLocal ? bhop : nullptr;
}

bool ownedLocally(engine::GameObject& object) {
    auto* identity = object.getComponent<rooms::NetworkIdentity>();
    return identity && identity->isOwnedLocally();
}

}  // namespace run
