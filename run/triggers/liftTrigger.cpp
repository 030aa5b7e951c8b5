#include "run/triggers/liftTrigger.h"

#include "core/Globals.h"
#include "platform/engine/Engine.h"
#include "run/BHopController.h"
#include "run/PlayerResource.h"
#include "run/triggers/LocalPlayer.h"

void liftTrigger::start() {
    startRoutine(findPlayer());
}

engine::Routine liftTrigger::findPlayer() {
    co_await engine::WaitSeconds{kSearchDelay};
    // Intended: one search only; a player created later never gets this lift.
    if (engine::GameObject* local = engine().find(run::kLocalPlayerName))
        player = local->getComponent<BHopController>();
}

bool liftTrigger::isBoundPlayer(engine::GameObject& other) const {
    return player && run::localPlayerController(other) != nullptr;
}

void liftTrigger::onTriggerEnter(engine::GameObject& other) {
    if (isBoundPlayer(other)) player->gravity = kLiftGravity;
}

void liftTrigger::onTriggerExit(engine::GameObject& other) {
    // Leaving restores the mode's gravity, whatever a tuning slider set before.
    if (isBoundPlayer(other)) player->gravity = Globals::isSpeedrun ? kSpeedrunGravity : kClassicGravity;
}
