// What each of the engine's quality levels (services::defaultQualityNames(),
// lowest first) draws with: a fixed set of render options per level. The
// renderer looks the level up every frame, so choosing one applies at once.
#pragma once

#include <span>

namespace render {

enum class TextureFiltering {
    Bilinear,   // nearest mip level, smooth within it
    Trilinear,  // blends mip levels
};

struct RenderOptions {
    int shadowMapSize;     // texels per side; 0 draws no shadows
    float shadowDistance;  // world units around the camera that cast shadows
    TextureFiltering filtering;
    int anisotropy;        // 1 = off; higher keeps floors sharp at grazing angles
    float drawDistance;    // world units; fog reaches the horizon colour here
    int shadowTaps;        // shadow-map samples per pixel (1, 4 or 9): more is a softer edge
};

// One entry per quality level, cheapest first.
std::span<const RenderOptions> qualityLevelOptions();
// The options of a level; out-of-range levels are clamped.
const RenderOptions& renderOptionsFor(int level);

// Sample counts the graphics options offer; 0 is no anti-aliasing. The
// renderer lowers larger counts to what the driver can do.
inline constexpr int kAntiAliasingChoices[] = {0, 2, 4, 8};

}  // namespace render
