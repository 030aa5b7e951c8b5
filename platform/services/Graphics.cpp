#include "platform/services/Graphics.h"

#include "platform/engine/Log.h"

#include <array>

namespace services {

namespace {
using F = TextureFiltering;
// Cheapest first. The two lowest levels have no shadows (the graphics
// options rely on that); draw distance grows with the level, since the
// software renderer pays for every pixel it shades.
constexpr std::array<QualityLevel, 6> kLevels{{
    {"Very Low", 0, 0.0f, F::Bilinear, 1, 120.0f},
    {"Low", 0, 0.0f, F::Bilinear, 1, 200.0f},
    {"Medium", 1024, 60.0f, F::Trilinear, 1, 350.0f},
    {"High", 2048, 90.0f, F::Trilinear, 4, 500.0f},
    {"Very High", 2048, 120.0f, F::Trilinear, 8, 800.0f},
    {"Ultra", 4096, 150.0f, F::Trilinear, 16, 1200.0f},
}};
}  // namespace

std::span<const QualityLevel> qualityLevels() { return kLevels; }

const QualityLevel& Graphics::quality() const { return kLevels[static_cast<std::size_t>(level_)]; }

std::vector<std::string> Graphics::qualityNames() const {
    std::vector<std::string> names;
    for (const QualityLevel& q : kLevels) names.emplace_back(q.name);
    return names;
}

int Graphics::qualityIndexOf(const std::string& name) const {
    for (std::size_t i = 0; i < kLevels.size(); ++i)
        if (name == kLevels[i].name) return static_cast<int>(i);
    return -1;
}

void Graphics::setQualityLevel(int level, bool /*applyExpensiveChanges*/) {
    if (level < 0 || level >= static_cast<int>(kLevels.size())) {
        engine::log::warn("graphics: no quality level " + std::to_string(level));
        return;
    }
    level_ = level;
    shadows_ = quality().shadowMapSize > 0;
}

void Graphics::setAntiAliasing(int samples) {
    int chosen = 0;
    for (int offered : kAntiAliasingChoices)
        if (offered <= samples) chosen = offered;
    antiAliasing_ = chosen;
}

void Graphics::setShadows(bool on) { shadows_ = on; }

Graphics& graphics() {
    static Graphics g;
    return g;
}

}  // namespace services
