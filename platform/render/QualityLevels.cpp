#include "platform/render/QualityLevels.h"

#include <algorithm>
#include <array>

namespace render {

namespace {
using F = TextureFiltering;
// VeryLow, Low, Medium, High, VeryHigh, Ultra. The two lowest have no
// shadows (the graphics options rely on that); draw distance and the
// softness of shadow edges grow with the level, since a software renderer pays for every pixel it shades.
constexpr std::array<RenderOptions, 6> kLevels{{
    {0, 0.0f, F::Bilinear, 1, 120.0f, 1},
    {0, 0.0f, F::Bilinear, 1, 200.0f, 1},
    {1024, 60.0f, F::Trilinear, 1, 350.0f, 4},
    {2048, 90.0f, F::Trilinear, 4, 500.0f, 4},
    {2048, 120.0f, F::Trilinear, 8, 800.0f, 9},
    {4096, 150.0f, F::Trilinear, 16, 1200.0f, 9},
}};
}  // namespace

std::span<const RenderOptions> qualityLevelOptions() { return kLevels; }

const RenderOptions& renderOptionsFor(int level) {
    return kLevels[static_cast<std::size_t>(std::clamp(level, 0, static_cast<int>(kLevels.size()) - 1))];
}

}  // namespace render
