/*
 * Turns a frame's mouse motion into a steering axis: 10 pixels in 1/60 s at sensitivity 1 is 600
 * pixels per second, half deflection.
 */
#include "platform/render/MouseSteering.h"

#include <algorithm>
#include <cmath>

namespace render {

float mouseSteerAxis(float dxPixels, float dtSeconds, float sensitivity) {
    // The negated test also catches a NaN time.
    if (!(dtSeconds > 0.0f)) return 0.0f;
    const float s = std::isfinite(sensitivity) && sensitivity > 0.0f ? sensitivity : kMouseSensitivityDefault;
    return std::clamp(dxPixels / dtSeconds * s / kFullDeflectionPixelsPerSecond, -1.0f, 1.0f);
}

}  // namespace render
