/*
 * Looks up the scene manager and reports entering networked objects to it.
 */
#include "run/triggers/respawnTrigger.h"

#include "platform/engine/Engine.h"
#include "platform/rooms/NetworkIdentity.h"
#include "run/gameManager.h"

void respawnTrigger::start() {
    manager_ = engine().findObjectOfType<gameManager>(true);
}

void respawnTrigger::onTriggerEnter(engine::GameObject& other) {
    auto* identity = other.getComponent<rooms::NetworkIdentity>();
    if (!identity) return;
    // Searches again when start found no manager; with still none, the touch is dropped.
    if (!manager_) manager_ = engine().findObjectOfType<gameManager>(true);
    if (manager_) manager_->setRespawn(respawnID, *identity);
}
