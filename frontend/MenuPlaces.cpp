/*
 * Connects the menu to the shop, record synchronisation, the lobby and the game services. The
 * first three functions look up a component through a reference held by the menu and do nothing if
 * the object or component is absent, so a menu without that part still runs.
 */
#include "frontend/MenuPlaces.h"

#include "economy/shopManager.h"
#include "frontend/Sunchronization.h"
#include "frontend/menuManager.h"
#include "multiplayer/multiplayerManager.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/services/Services.h"

namespace frontend {

void startShop(menuManager& menu) {
    if (engine::GameObject* shop = menu.shop_manager.get())
        if (auto* s = shop->getComponent<economy::shopManager>()) s->Start();
}

void fillSynchronisation(menuManager& menu) {
    engine::GameObject* holder = menu.SyncronizatorObj.get();
    auto* sync = holder ? holder->getComponent<Sunchronization>() : nullptr;
    if (!sync) return;
    sync->mapids = menu.syncLists.mapids;
    sync->mapnames = menu.syncLists.mapnames;
    sync->iosmapids = menu.syncLists.iosmapids;
    // The callback holds a Ref, so a call after the menu is gone is skipped.
    sync->UpdateStatRecords = [m = engine::Ref<menuManager>(&menu)] {
        if (m) m->UpdateStatRecords();
    };
}

void enterLobby(menuManager& menu) {
    engine::GameObject* holder = menu.multiplayer_Manager.get();
    if (auto* lobby = holder ? holder->getComponent<multiplayerManager>() : nullptr) lobby->multiplayerEnter();
}

void signOutOfProvider() {
    services::gameServices().signOut();
    engine::log::info("menu: signed out of the game services");
}

}  // namespace frontend
