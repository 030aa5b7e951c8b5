// Where programs keep their preference store. The game, the `airstrafe`
// commands and the tests open it the same way: an explicit path (a --store
// option) wins, then $AIRSTRAFE_PREFS, then <user data folder>/prefs.sqlite.
#pragma once

#include "platform/prefs/PreferenceStore.h"

#include <string>

namespace prefs {

// $AIRSTRAFE_PREFS when set and not empty, else engine::userDataDir()/prefs.sqlite.
std::string defaultStorePath();

// Opens the store at `explicitPath` (empty: defaultStorePath()) and installs
// it as the process-wide store.
PreferenceStore& installProgramStore(const std::string& explicitPath = {});

}  // namespace prefs
