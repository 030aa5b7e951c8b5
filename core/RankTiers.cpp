#include "core/RankTiers.h"

namespace core {

int rankPictureIndex(int rank) {
    for (std::size_t i = 0; i < kRankTierBounds.size(); ++i)
        if (rank < kRankTierBounds[i]) return static_cast<int>(i);
    return kRankPictureCount - 1;
}

std::string rankPictureName(int index) {
    return "rank_" + std::string(index < 10 ? "0" : "") + std::to_string(index);
}

}  // namespace core
