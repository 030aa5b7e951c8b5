#include "remote/StoredConfig.h"

#include "platform/prefs/PreferenceStore.h"

#include <algorithm>
#include <set>

namespace remote {

void storeConfigKeys(prefs::PreferenceStore& store, const std::vector<configvals>& keys) {
    std::vector<std::string> names;
    names.reserve(keys.size());
    for (const auto& key : keys) names.push_back(kStoredKeyPrefix + key.keyname);
    // The entries of an older copy that this one no longer has go, so keys
    // never pile up in the store across downloads.
    const std::set<std::string> keep(names.begin(), names.end());
    std::vector<std::string> stale;
    for (const auto& [name, value] : store.all())
        if (name.rfind(kStoredKeyPrefix, 0) == 0 && !keep.count(name)) stale.push_back(name);
    for (const auto& name : stale) store.deleteKey(name);
    store.setString(kConfigKeysCountKey, joinCells(names));
    for (const auto& key : keys) store.setString(kStoredKeyPrefix + key.keyname, joinCells(key.values));
    store.save();
}

std::vector<std::string> storedEntries(const prefs::PreferenceStore& store) {
    if (!store.hasKey(kConfigKeysCountKey)) return {};
    const std::string list = store.getString(kConfigKeysCountKey);
    // A list beyond what a configuration may hold is not a copy to trust
    // (an older version stored whatever it downloaded).
    if (static_cast<std::size_t>(std::count(list.begin(), list.end(), ':')) >= kMaxConfigKeys) return {};
    return splitCells(list);
}

void appendStoredKeys(const prefs::PreferenceStore& store, const std::vector<std::string>& entries,
                      std::vector<configvals>& keys) {
    for (const auto& entry : entries)
        keys.push_back({removeAll(entry, kStoredKeyPrefix), splitCells(store.getString(entry))});
}

}  // namespace remote
