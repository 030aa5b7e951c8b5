// The configuration's copy in the preference store, so map scenes and
// offline starts use the last downloaded values:
//   "ConfigKeysCount" = "CK_" + each key name, in list order, joined by ":"
//   "CK_" + key name  = that key's values joined by ":"
#pragma once

#include "remote/ConfigParser.h"

#include <vector>

namespace prefs {
class PreferenceStore;
}

namespace remote {

inline constexpr const char* kConfigKeysCountKey = "ConfigKeysCount";
inline constexpr const char* kStoredKeyPrefix = "CK_";

// Writes the list, removes the entries of an older copy that the list no
// longer has, and saves the store.
void storeConfigKeys(prefs::PreferenceStore& store, const std::vector<configvals>& keys);

// The stored entries ("CK_..." names) listed under "ConfigKeysCount"; empty
// when the store has no copy or one with more than kMaxConfigKeys entries.
std::vector<std::string> storedEntries(const prefs::PreferenceStore& store);

// Appends the stored keys to `keys`: each entry's name with every "CK_"
// removed, its values the stored text split at ":".
void appendStoredKeys(const prefs::PreferenceStore& store, const std::vector<std::string>& entries,
                      std::vector<configvals>& keys);

}  // namespace remote
