// The floor and wall texture, made at start-up: a light, nearly white tile
// with a line at every world unit, a stronger line every kGridTileUnits and
// a faint two-tone checker, so speed and distance read on any surface. The
// shader multiplies it with the tag colour and maps it in world space.
#pragma once

#include "platform/render/QualityLevels.h"

#include <cstdint>
#include <vector>

namespace render {

inline constexpr int kGridTexels = 256;       // texture side
inline constexpr float kGridTileUnits = 4.0f;  // world units one texture tile covers

// RGBA8 texels of one tile, top row first (kGridTexels squared).
std::vector<std::uint8_t> gridTexels();

// The GL texture with its mip chain; filtering follows the quality level.
class GridTexture {
public:
    GridTexture();  // needs a current GL context
    ~GridTexture();
    GridTexture(const GridTexture&) = delete;
    GridTexture& operator=(const GridTexture&) = delete;

    void setFiltering(TextureFiltering filtering, int anisotropy);
    void bind(int unit) const;

private:
    unsigned id_ = 0;
    float maxAnisotropy_ = 1.0f;
};

}  // namespace render
