/*
 * Enters the owner's nickname with the race controller on start and takes it off on destruction,
 * as viewer or racer by the flag, which must therefore be set before start and left alone.
 */
#include "run/RaceRosterEntry.h"

#include "multiplayer/RoomModel.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/rooms/NetworkIdentity.h"
#include "run/raceController.h"

void RaceRosterEntry::start() {
    auto* identity = gameObject().getComponent<rooms::NetworkIdentity>();
    raceController* race = engine().findObjectOfType<raceController>(true);
    if (!identity || !race) return;
    listed_ = identity->ownerNickname();
    const std::string& name = gameObject().name();
    if (viewer)
        race->spectatorArrived(listed_, name == multiplayer::kLocalSpectatorName);
    else
        race->playerArrived(listed_, name == multiplayer::kLocalPlayerName);
}

void RaceRosterEntry::onDestroy() {
    if (listed_.empty()) return;
    // Destruction may happen with no current engine, so engine and controller are looked up again
    // and may be absent.
    engine::Engine* e = engine::Engine::tryCurrent();
    raceController* race = e ? e->findObjectOfType<raceController>(true) : nullptr;
    if (!race) return;
    if (viewer)
        race->spectatorLeft(listed_);
    else
        race->playerLeft(listed_);
}
