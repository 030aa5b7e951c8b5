#include "core/PrefDefaults.h"

#include "platform/prefs/PreferenceStore.h"

#include <vector>

namespace core {

bool seedPrefDefaults(prefs::PreferenceStore& store, PrefSeeder seeder) {
    bool wrote = false;
    for (const PrefDefault& d : kPrefDefaults) {
        if (!(d.seeders & seeder) || store.hasKey(d.key)) continue;
        switch (d.type) {
            case PrefType::Int: store.setInt(d.key, static_cast<int>(d.value)); break;
            case PrefType::Float: store.setFloat(d.key, d.value); break;
            case PrefType::IntArray: {
                std::vector<int> slots(keys::kInventorySlots, 0);
                slots[0] = static_cast<int>(d.value);
                store.setIntArray(d.key, slots);
                break;
            }
        }
        if (d.zeroedWith) store.setInt(d.zeroedWith, 0);
        wrote = true;
    }
    return wrote;
}

}  // namespace core
