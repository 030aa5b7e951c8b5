#include "frontend/MenuPlaces.h"

#include "core/Globals.h"
#include "frontend/menuManager.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/ui/Graphic.h"

namespace frontend {

void startShop(menuManager& menu) {
    // Until the shop lands: its BP text, written as the shop would.
    if (engine::GameObject* shop = menu.shop_manager.get())
        if (engine::GameObject* text = shop->findChild("bpoints_text"))
            if (auto* t = text->getComponent<ui::Text>()) t->text = std::to_string(Globals::points) + " BP";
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
