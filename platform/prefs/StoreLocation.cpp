/*
 * Settles which file holds the preferences and opens it as the program's store; the environment is
 * consulted when no explicit path is given, and a variable set to nothing counts as unset.
 */
#include "platform/prefs/StoreLocation.h"

#include "platform/engine/Paths.h"

#include <cstdlib>
#include <filesystem>

namespace prefs {

std::string defaultStorePath() {
    if (const char* env = std::getenv("AIRSTRAFE_PREFS"); env && *env) return env;
    return (std::filesystem::path(engine::userDataDir()) / "prefs.sqlite").string();
}

PreferenceStore& installProgramStore(const std::string& explicitPath) {
    return installStore(PreferenceStore::open(explicitPath.empty() ? defaultStorePath() : explicitPath));
}

}  // namespace prefs
