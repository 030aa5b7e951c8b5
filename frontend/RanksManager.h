// The rank picture of the player's rank count, shown once when it starts.
#pragma once

#include "core/RankTiers.h"
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/ui/Graphic.h"

#include <array>
#include <string>

class RanksManager : public engine::Component {
public:
    engine::Ref<ui::Image> _rankUI;
    // Lowest rank first; scene data (these are the shipped pictures' names).
    std::array<std::string, core::kRankPictureCount> ranks_img = defaultRankPictures();

    void start() override;
    // The picture for a rank count.
    const std::string& rank_img(int rank) const;

    static std::array<std::string, core::kRankPictureCount> defaultRankPictures();
};
