// Rank tiers: which of the 24 rank pictures a rank count shows (the count
// grows by one with every counted finish). The sign-in scene's rank display
// and the player labels of other players use the same rule.
#pragma once

#include <array>
#include <string>

namespace core {

inline constexpr int kRankPictureCount = 24;

// Upper bounds, exclusive: a count below kRankTierBounds[i] (and not below
// the previous bound) shows picture i; counts from the last bound up show
// picture 23.
inline constexpr std::array<int, kRankPictureCount - 1> kRankTierBounds = {
    11,  26,  51,  76,  101, 126,  176,  226,  276,  326,  376, 426,
    526, 626, 726, 826, 926, 1026, 1226, 1426, 1626, 1826, 2026};

// Index 0..23 into the rank pictures; negative counts show picture 0.
int rankPictureIndex(int rank);
// The name of rank picture `index`: "rank_00" .. "rank_23".
std::string rankPictureName(int index);

}  // namespace core
