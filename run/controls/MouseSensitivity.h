// The mouse-sensitivity setting of desktop mouse steering (the captured
// mouse drives the joystick scheme's axis; platform/render/MouseSteering.h
// turns motion into the axis). Stored as a float under
// core::keys::kMouseSensitivity; 1 means a 1200 pixels-per-second sweep is
// full deflection.
#pragma once

namespace run::controls {

inline constexpr float kMouseSensitivityMin = 0.1f;
inline constexpr float kMouseSensitivityMax = 5.0f;
inline constexpr float kMouseSensitivityDefault = 1.0f;  // also when nothing is stored

// The stored setting, clamped to the range (the default when missing or
// not a number).
float storedMouseSensitivity();

// The settings page's handler: stores value clamped to the range, saves the
// preference store and returns what was stored (for the readout).
float setMouseSensitivity(float value);

}  // namespace run::controls
