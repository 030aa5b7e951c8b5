// Desktop steering with a captured mouse: horizontal motion becomes the
// joystick scheme's "Horizontal" axis, so the joystick's turn-rate cap and
// its JoySens gain hold exactly as for a stick (and replays record the axis
// like any other input). Pure math, testable headless.
#pragma once

namespace render {

// Mouse speed that is full deflection at sensitivity 1, pixels per second.
inline constexpr float kFullDeflectionPixelsPerSecond = 1200.0f;
// Used when no sensitivity is supplied, or a setting is not a positive number.
inline constexpr float kMouseSensitivityDefault = 1.0f;

// The axis for dxPixels of motion within one frame of dtSeconds: speed x
// sensitivity / kFullDeflectionPixelsPerSecond, clamped to -1 .. 1. A frame
// with no time has no axis. (The setting's range is the settings page's:
// run/controls/MouseSensitivity.h.)
float mouseSteerAxis(float dxPixels, float dtSeconds, float sensitivity);

}  // namespace render
