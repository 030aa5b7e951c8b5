#include "frontend/MenuPlaces.h"

#include "economy/shopManager.h"
#include "frontend/menuManager.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"

namespace frontend {

void startShop(menuManager& menu) {
    if (engine::GameObject* shop = menu.shop_manager.get())
        if (auto* s = shop->getComponent<economy::shopManager>()) s->Start();
}

void fillSynchronisation(menuManager& menu) {
    engine::log::debug("menu: " + std::to_string(menu.syncLists.mapids.size()) +
                       " boards ready for record synchronisation");
}

void enterLobby(menuManager&) {
    engine::log::info("menu: the lobby is not part of this build yet");
}

void signOutOfProvider() {
    engine::log::info("menu: signed out of the game services");
}

}  // namespace frontend
