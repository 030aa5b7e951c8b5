// Steering and look rules as functions over ControlState: the button and
// joystick turns, swipe look and gyro look. Degrees and pixels.
#pragma once

#include "platform/input/Input.h"
#include "run/controls/ControlState.h"

#include <vector>

namespace run::controls {

inline constexpr float kTurnRate = 60.0f;         // degrees per second at sensitivity 1
inline constexpr int kLeftButton = 1;
inline constexpr int kRightButton = 2;
inline constexpr float kSwipeZoneLow = 0.4f;      // middle of the screen: 0.4 .. 0.6 of the width
inline constexpr float kSwipeZoneHigh = 0.6f;
inline constexpr float kSwipeThreshold = 15.0f;   // pixels per step a vertical swipe must exceed
inline constexpr float kSwipePixelsPerDegree = -15.0f;  // upward swipes lower the pitch
inline constexpr float kPitchLimit = 90.0f;
inline constexpr float kRotQPerPixel = 0.002f;    // outward swipe at the sides
inline constexpr float kCalibratedPitch = 30.0f;  // pitch after a gyro calibration

struct Turn {
    float yawDegrees = 0.0f;  // positive turns right
    bool active = false;      // the air-strafe gain applies this frame
};

// Button scheme, one frame. Updates lastTouchId when no button is held.
Turn buttonTurn(ControlState& c, float dt);
// Joystick scheme, one frame; rotQ does not apply.
Turn joystickTurn(const ControlState& c, float axis, float dt);
// Swipe look, one physics step.
void swipeLook(ControlState& c, const std::vector<input::Touch>& touches, int screenWidth, bool speedrun);
// Gyro look: the camera's local rotation. Not renormalised (intended: the
// y and z parts are dropped as they are).
engine::quat gyroLook(const ControlState& c, const engine::quat& attitude);
// Camera local rotation for a pitch.
engine::quat cameraPitch(float baseAngle);

}  // namespace run::controls
