/*
 * Scans the ascending bounds, so the first one above the count decides: 30 passes 11 and 26, stops
 * at 51 and gives 2.
 */
#include "core/RankTiers.h"

namespace core {

int rankPictureIndex(int rank) {
    for (std::size_t i = 0; i < kRankTierBounds.size(); ++i)
        if (rank < kRankTierBounds[i]) return static_cast<int>(i);
    return kRankPictureCount - 1;
}

}  // namespace core
