// Scaling between window pixels and the reference resolution. The whole
// reference screen (1920 x 1080) is fitted into the window keeping its
// shape; a window of another shape gets bars on two sides. Pixel points are
// measured from the window's top-left corner, like the reference units.
#pragma once

#include "platform/engine/Math.h"
#include "platform/ui/Rect.h"

namespace ui {

class ReferenceScaler {
public:
    ReferenceScaler() = default;
    ReferenceScaler(float windowWidth, float windowHeight) { setWindowSize(windowWidth, windowHeight); }

    // Sizes of 0 or less are ignored (a minimised window keeps the last scale).
    void setWindowSize(float width, float height);
    float scale() const { return scale_; }  // pixels per reference unit
    vec2 offset() const { return offset_; }  // pixel position of the reference origin

    vec2 toReference(vec2 windowPixels) const { return (windowPixels - offset_) / scale_; }
    vec2 toWindow(vec2 reference) const { return reference * scale_ + offset_; }
    Rect toWindow(const Rect& r) const {
        vec2 p = toWindow(r.min());
        return {p.x, p.y, r.width * scale_, r.height * scale_};
    }

private:
    float scale_ = 1.0f;
    vec2 offset_{0.0f, 0.0f};
};

}  // namespace ui
