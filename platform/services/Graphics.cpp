#include "platform/services/Graphics.h"

#include "platform/engine/Log.h"

#include <algorithm>

namespace services {

const std::vector<std::string>& defaultQualityNames() {
    static const std::vector<std::string> names = {"VeryLow", "Low", "Medium", "High", "VeryHigh", "Ultra"};
    return names;
}

void LocalGraphics::setQualityLevel(int level, bool applyExpensiveChanges) {
    // With six names the range is 0 to 5: level 9 becomes 5 and -1 becomes 0.
    level_ = std::clamp(level, 0, static_cast<int>(qualityNames().size()) - 1);
    // Raised even when the level stays the same, so a repeated call also counts as a change.
    ++revision_;
    engine::log::debug("graphics: quality " + qualityNames()[static_cast<std::size_t>(level_)] +
                       (applyExpensiveChanges ? " (expensive changes applied)" : ""));
}

void LocalGraphics::setAntiAliasing(int samples) {
    samples_ = std::max(samples, 0);
    ++revision_;
    engine::log::debug("graphics: anti-aliasing " + std::to_string(samples_));
}

void LocalGraphics::setShadows(bool on) {
    shadows_ = on;
    ++revision_;
    engine::log::debug(std::string("graphics: shadows ") + (on ? "on" : "off"));
}

void LocalGraphics::setSpeedEffect(bool on) {
    speedEffect_ = on;
    ++revision_;
    engine::log::debug(std::string("graphics: speed effect ") + (on ? "on" : "off"));
}

namespace {
std::unique_ptr<Graphics>& slot() {
    static std::unique_ptr<Graphics> current = std::make_unique<LocalGraphics>();
    return current;
}
}  // namespace

Graphics& graphics() { return *slot(); }

std::unique_ptr<Graphics> setGraphics(std::unique_ptr<Graphics> g) {
    if (!g) g = std::make_unique<LocalGraphics>();
    // After the swap `g` holds the previous object; references taken from graphics() earlier live
    // only as long as the caller keeps it.
    std::swap(slot(), g);
    return g;
}

}  // namespace services
