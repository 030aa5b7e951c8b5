// The engine's graphics options the settings pages change: the quality
// level (an index into a fixed list of named levels), the anti-aliasing
// sample count, the shadow switch and the speed effect. Game code changes them here; the
// window's renderer reads them every frame and applies them, so the same
// handlers work headless, where the stand-in only keeps the values.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace services {

class Graphics {
public:
    virtual ~Graphics() = default;

    // Names of the quality levels, lowest first (the settings page lists them).
    virtual const std::vector<std::string>& qualityNames() const = 0;
    virtual int qualityLevel() const = 0;
    // Out-of-range levels are clamped. applyExpensiveChanges: also the
    // changes that rebuild resources (shadow maps, multisampling).
    virtual void setQualityLevel(int level, bool applyExpensiveChanges) = 0;
    virtual int antiAliasing() const = 0;  // sample count, 0 = none
    virtual void setAntiAliasing(int samples) = 0;
    virtual bool shadowsOn() const = 0;
    virtual void setShadows(bool on) = 0;
    // Speed lines and a wider view at high speed; off unless a player asks
    // for it (it makes some players feel sick).
    virtual bool speedEffectOn() const = 0;
    virtual void setSpeedEffect(bool on) = 0;
    // Bumped on every change, so a renderer applies each change once.
    virtual unsigned revision() const = 0;
};

// The quality levels of this build, lowest first; level 2 is the first-run default.
const std::vector<std::string>& defaultQualityNames();

// Keeps the values and logs each change; what headless runs and tests see.
class LocalGraphics : public Graphics {
public:
    const std::vector<std::string>& qualityNames() const override { return defaultQualityNames(); }
    int qualityLevel() const override { return level_; }
    void setQualityLevel(int level, bool applyExpensiveChanges) override;
    int antiAliasing() const override { return samples_; }
    void setAntiAliasing(int samples) override;
    bool shadowsOn() const override { return shadows_; }
    void setShadows(bool on) override;
    bool speedEffectOn() const override { return speedEffect_; }
    void setSpeedEffect(bool on) override;
    unsigned revision() const override { return revision_; }

private:
    int level_ = 2;
    int samples_ = 0;
    bool shadows_ = true;
    bool speedEffect_ = false;
    unsigned revision_ = 0;
};

// The process-wide graphics options; starts as a LocalGraphics.
Graphics& graphics();
// Replaces them and returns the previous; nullptr goes back to a fresh stand-in.
std::unique_ptr<Graphics> setGraphics(std::unique_ptr<Graphics> g);

}  // namespace services
