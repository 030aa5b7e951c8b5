// Steering and camera state of the player as plain data (angles in degrees).
// BHopController carries it as its own fields; the on-screen controls'
// handlers write the button part.
#pragma once

#include "platform/engine/Math.h"

namespace run {

struct ControlState {
    float sensitivity = 3.0f;  // turn-rate multiplier
    float rotQ = 1.0f;         // extra button turn rate, raised by outward swipes in speedruns
    float baseAngle = 30.0f;   // camera pitch, positive looks down
    engine::quat initQuat{0.0f, 0.0f, 0.0f, 0.0f};  // gyro attitude at calibration (all zero until then)
    bool useButtons = false;
    bool useJoystick = false;
    bool useSlide = true;      // swipe look
    bool useGyro = false;      // gyro look
    int touches = 0;           // steering buttons held
    int lastTouchId = 0;       // 1 left, 2 right, 0 none
    bool leftBtn = false;
    bool rightBtn = false;
    bool isJumping = false;    // joystick scheme's jump button held
};

}  // namespace run
