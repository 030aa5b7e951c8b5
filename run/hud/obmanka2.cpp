#include "run/hud/obmanka2.h"

#include "core/Globals.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/rooms/RoomClient.h"
#include "platform/ui/Button.h"
#include "scenes/MapScene.h"
#include "run/BHopSpectator.h"
#include "run/PlayerResource.h"
#include "run/gameManager.h"
#include "run/raceController.h"

void obmanka2::start() {
    gm_Manager = engine().findObjectOfType<gameManager>(true);
    const bool spectatorRoom = (Globals::isMP_SpectatorHost || Globals::isMP_SpectatorView) && !Globals::isRace;
    for (engine::ObjectRef& o : deactivateobjs)
        if (o) o->setActive(spectatorRoom);
    if (chMode_btn) chMode_btn->setActive(spectatorRoom);
    // A viewer runs no clock of its own: its screen shows the host's instead.
    if (engine::GameObject* own = engine().findIncludingInactive("hudTexts"))
        own->setActive(!Globals::isMP_SpectatorView);
    // Nor does it wait for a first touch: a host that switched before its
    // run began would otherwise carry its pause into the view, where the
    // orbit camera and the clock then stand still.
    if (Globals::isMP_SpectatorView) engine().time().setTimeScale(1.0);
}

void obmanka2::update() {
    if (isSet) return;
    engine::GameObject* local = engine().find(run::kLocalSpectatorName);
    if (!local) return;
    bhop_spectator = local->getComponent<BHopSpectator>();
    if (!bhop_spectator) return;
    if (auto* race = engine().findObjectOfType<raceController>(true))
        for (std::size_t i = 0; i < raseUIs.size(); ++i)
            if (raseUIs[i]) race->raceUIs[i] = raseUIs[i];
    isSet = true;
}

void obmanka2::PauseOn() {
    if (gm_Manager) gm_Manager->PauseOn();
}
void obmanka2::PauseOff() {
    if (gm_Manager) gm_Manager->PauseOff();
}
void obmanka2::gameRestart() {
    if (gm_Manager) gm_Manager->resetRespawn();
}
void obmanka2::gameExit() {
    if (bhop_spectator) bhop_spectator->sendExit();
    if (gm_Manager) gm_Manager->gameExit();
}
void obmanka2::nextTarget() {
    if (bhop_spectator) bhop_spectator->nextTarget();
}
void obmanka2::changeView() {
    if (bhop_spectator) bhop_spectator->changeView();
}
void obmanka2::sendExit() {
    if (bhop_spectator) bhop_spectator->sendExit();
}

void obmanka2::changeMode() {
    // Unregistered while still in the room: the host's list then drops us
    // rather than keeping a name nobody answers to.
    sendExit();
    Globals::isMP_SpectatorHost = true;
    Globals::isMP_SpectatorView = false;
    rooms::client().leaveRoom();  // the lobby notification then reloads the scene
}

namespace run {

void wireViewerHud(obmanka2& relay, const scenes::ViewerHud& v) {
    engine::Ref<obmanka2> ref(&relay);
    auto bind = [&ref](const engine::ObjectRef& o, void (obmanka2::*op)()) {
        if (!o) return;
        if (auto* b = o->getComponent<ui::Button>())
            b->onClick.addListener([ref, op] {
                if (obmanka2* r = ref.get()) (r->*op)();
            });
    };
    bind(v.restartButton, &obmanka2::gameRestart);
    bind(v.exitButton, &obmanka2::gameExit);
    bind(v.changeModeButton, &obmanka2::changeMode);
    bind(v.nextTargetButton, &obmanka2::nextTarget);
    bind(v.changeViewButton, &obmanka2::changeView);
}

}  // namespace run
