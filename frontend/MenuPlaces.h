// Where the menu meets the parts other screens bring: the case shop's
// start-up, record synchronisation's identifier lists, the lobby and the
// provider's sign-out. Each is one function here, so the menu's own code
// stays the same when a part arrives.
#pragma once

class menuManager;

namespace frontend {

// Menu start step 2: the case shop's start-up (its BP text).
void startShop(menuManager& menu);
// Menu start step 5: hands menu.syncLists to record synchronisation.
void fillSynchronisation(menuManager& menu);
// The reopen step's lobby entry for the online lists.
void enterLobby(menuManager& menu);
// The provider toggle switched off.
void signOutOfProvider();

}  // namespace frontend
