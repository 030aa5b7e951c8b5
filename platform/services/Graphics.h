// The engine's graphics options: named quality levels, each a fixed set of
// render options, the anti-aliasing sample count and the shadow switch.
// Plain state: the settings screens write it, the window's renderer reads
// it every frame and applies a change on the next frame it draws. Headless
// there is no renderer and the state is simply kept.
#pragma once

#include <span>
#include <string>
#include <vector>

namespace services {

enum class TextureFiltering {
    Bilinear,   // nearest mip level, smooth within it
    Trilinear,  // blends mip levels
};

struct QualityLevel {
    const char* name;
    int shadowMapSize;       // texels per side; 0 draws no shadows
    float shadowDistance;    // world units around the camera that cast shadows
    TextureFiltering filtering;
    int anisotropy;          // 1 = off; higher keeps floors sharp at grazing angles
    float drawDistance;      // world units; fog reaches the sky colour here
};

// "Very Low", "Low", "Medium", "High", "Very High", "Ultra", in index order.
std::span<const QualityLevel> qualityLevels();
inline constexpr int kDefaultQualityLevel = 2;  // first-run "quality"
// Sample counts the graphics options offer; 0 is no anti-aliasing.
inline constexpr int kAntiAliasingChoices[] = {0, 2, 4, 8};

class Graphics {
public:
    int qualityLevel() const { return level_; }
    const QualityLevel& quality() const;
    std::vector<std::string> qualityNames() const;
    // Index of the level with this name, or -1.
    int qualityIndexOf(const std::string& name) const;
    // Selects a level and its own shadow setting (on where it has a shadow
    // map). An index outside the list changes nothing. Every change is
    // applied on the next drawn frame, so applyExpensiveChanges only keeps
    // the engine's call shape.
    void setQualityLevel(int level, bool applyExpensiveChanges = true);

    // Samples per pixel, one of kAntiAliasingChoices. Other counts snap to
    // the largest offered count not above them (1 and below: 0).
    int antiAliasing() const { return antiAliasing_; }
    void setAntiAliasing(int samples);

    // The shadow switch; shadows are drawn only when it is on and the level
    // has a shadow map.
    bool shadows() const { return shadows_; }
    void setShadows(bool on);
    int shadowMapSize() const { return shadows_ ? quality().shadowMapSize : 0; }

private:
    int level_ = kDefaultQualityLevel;
    int antiAliasing_ = 0;
    bool shadows_ = true;
};

// The process-wide options.
Graphics& graphics();

}  // namespace services
