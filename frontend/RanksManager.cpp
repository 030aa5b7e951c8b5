#include "frontend/RanksManager.h"

#include "core/PrefKeys.h"
#include "platform/prefs/PreferenceStore.h"

void RanksManager::start() {
    prefs::PreferenceStore& store = prefs::store();
    if (!store.hasKey(core::keys::kRank)) {
        store.setInt(core::keys::kRank, 0);
        store.save();
    }
    if (_rankUI) _rankUI->sprite = rank_img(store.getInt(core::keys::kRank));
}

const std::string& RanksManager::rank_img(int rank) const {
    // Indexing is unchecked, so rankPictureIndex must return a value from 0 to kRankPictureCount -
    // 1.
    return ranks_img[static_cast<std::size_t>(core::rankPictureIndex(rank))];
}

std::array<std::string, core::kRankPictureCount> RanksManager::defaultRankPictures() {
    std::array<std::string, core::kRankPictureCount> names;
    for (std::size_t i = 0; i < names.size(); ++i)
        names[i] = core::rankPictureName(static_cast<int>(i));
    return names;
}
