/*
 * Turns one step of input into a yaw change or a new look angle. swipeLook feeds the other rules
 * through the shared ControlState: it sets rotQ, which scales buttonTurn, and baseAngle, the pitch
 * that gyroLook builds on.
 */
#include "run/controls/ControlRules.h"

#include <algorithm>

namespace run::controls {

Turn buttonTurn(ControlState& c, float dt) {
    Turn t;
    // At sensitivity 3, rotQ 1 and a 0.02 s frame this is 60 * 3 * 0.02 = 3.6 degrees.
    const float step = kTurnRate * c.sensitivity * c.rotQ * dt;
    if (c.touches == 1) {
        // Both flags set cancel out; the turn still counts as active.
        if (c.leftBtn) t.yawDegrees -= step;
        if (c.rightBtn) t.yawDegrees += step;
        t.active = true;
    }
    if (c.touches == 0) c.lastTouchId = 0;
    if (c.touches == 2) {
        // Both held: the button pressed last decides.
        if (c.lastTouchId == kLeftButton) t.yawDegrees -= step;
        if (c.lastTouchId == kRightButton) t.yawDegrees += step;
        t.active = true;
    }
    return t;  // three or more counted: nothing turns
}

Turn joystickTurn(const ControlState& c, float axis, float dt) {
    Turn t;
    t.yawDegrees = axis * dt * c.sensitivity * kTurnRate;
    t.active = axis != 0.0f;
    return t;
}

void swipeLook(ControlState& c, const std::vector<input::Touch>& touches, int screenWidth, bool speedrun) {
    if (touches.size() != 1) {
        // rotQ lasts for one drag: no finger, a second finger, a new touch or a lift puts it back
        // to 1.
        c.rotQ = 1.0f;
        return;
    }
    const input::Touch& t = touches.front();
    const float w = static_cast<float>(screenWidth);
    const float x = t.position.x;
    switch (t.phase) {
        case input::TouchPhase::Began:
        case input::TouchPhase::Ended: c.rotQ = 1.0f; break;
        case input::TouchPhase::Moved: {
            // A 30 pixel upward step gives 30 / -15 = -2 degrees of pitch; steps of 15 pixels or
            // less are ignored.
            const float dy = t.deltaPosition.y, dx = t.deltaPosition.x;
            if (x > kSwipeZoneLow * w && x < kSwipeZoneHigh * w && (dy > kSwipeThreshold || dy < -kSwipeThreshold))
                c.baseAngle = std::clamp(c.baseAngle + dy / kSwipePixelsPerDegree, -kPitchLimit, kPitchLimit);
            if (speedrun && !c.useJoystick) {
                // Sliding outward at either side raises the turn rate; it
                // never lowers it here.
                if (x < kSwipeZoneLow * w && dx < 0.0f) c.rotQ += dx * -kRotQPerPixel;
                // 50 pixels outward add 50 * 0.002 = 0.1 to rotQ.
                if (x > kSwipeZoneHigh * w && dx > 0.0f) c.rotQ += dx * kRotQPerPixel;
            }
            break;
        }
        default: break;
    }
}

engine::quat gyroLook(const ControlState& c, const engine::quat& attitude) {
    const engine::quat q = cameraPitch(c.baseAngle) * c.initQuat * glm::inverse(attitude);
    // Keeping w and x alone leaves a turn about the x axis, so the gyro changes only the pitch.
    return engine::quat(q.w, q.x, 0.0f, 0.0f);
}

engine::quat cameraPitch(float baseAngle) { return engine::fromEuler(baseAngle, 0.0f, 0.0f); }

}  // namespace run::controls
