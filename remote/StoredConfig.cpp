#include "remote/StoredConfig.h"

#include "platform/prefs/PreferenceStore.h"

namespace remote {

void storeConfigKeys(prefs::PreferenceStore& store, const std::vector<configvals>& keys) {
    std::vector<std::string> names;
    names.reserve(keys.size());
    for (const auto& key : keys) names.push_back(kStoredKeyPrefix + key.keyname);
    store.setString(kConfigKeysCountKey, joinCells(names));
    for (const auto& key : keys) store.setString(kStoredKeyPrefix + key.keyname, joinCells(key.values));
    store.save();
}

std::vector<std::string> storedEntries(const prefs::PreferenceStore& store) {
    if (!store.hasKey(kConfigKeysCountKey)) return {};
    return splitCells(store.getString(kConfigKeysCountKey));
}

void appendStoredKeys(const prefs::PreferenceStore& store, const std::vector<std::string>& entries,
                      std::vector<configvals>& keys) {
    for (const auto& entry : entries)
        keys.push_back({removeAll(entry, kStoredKeyPrefix), splitCells(store.getString(entry))});
}

}  // namespace remote
