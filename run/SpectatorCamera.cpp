/*
 * Keeps the camera on an orbit around its target. One-finger drags add to yaw x and pitch y, from
 * which lateUpdate rebuilds the rotation and an orbit point; the rotation is set at once while the
 * position eases after it.
 */
#include "run/SpectatorCamera.h"

#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/input/Input.h"

#include <algorithm>

namespace {
constexpr float kDragFactor = 0.02f;
constexpr double kAnglesAfter = 1.0;  // seconds after start the drag takes over the camera's angles
}  // namespace

void SpectatorCamera::start() {
    startRoutine(takeAngles());
}

engine::Routine SpectatorCamera::takeAngles() {
    co_await engine::WaitSeconds{kAnglesAfter};
    const engine::vec3 angles = engine::toEuler(gameObject().transform().rotation());
    // The names cross over: y holds the pitch, a turn about the x axis, and x the yaw.
    y = angles.x;
    x = angles.y;
}

float SpectatorCamera::clampPitch(float pitch, float low, float high) {
    // At most one turn is taken off: 370 becomes 10 before the limits apply.
    if (pitch < -360.0f) pitch += 360.0f;
    if (pitch > 360.0f) pitch -= 360.0f;
    return std::clamp(pitch, low, high);
}

void SpectatorCamera::lateUpdate() {
    engine::GameObject* around = target.get();
    if (!active || !around) return;
    distance = std::clamp(distance, minDistance, maxDistance);
    const input::Input& in = input::get();
    if (in.touchCount() == 1 && in.getTouch(0).phase == input::TouchPhase::Moved) {
        const engine::vec2 d = in.getTouch(0).deltaPosition;
        x += d.x * xSpeed * kDragFactor;
        y -= d.y * ySpeed * kDragFactor;
    }
    y = clampPitch(y, static_cast<float>(yMinLimit), static_cast<float>(yMaxLimit));
    const engine::quat orientation = engine::fromEuler(y, x, 0.0f);
    const engine::vec3 desired = around->transform().position() + orientation * engine::vec3(0.0f, 0.0f, -distance);
    engine::Transform& t = gameObject().transform();
    // A 0.02 s frame at speed 5 covers a tenth of the gap; the cap at 1 keeps a long frame from
    // overshooting.
    const float blend = std::clamp(engine().time().deltaTime() * static_cast<float>(cameraSpeed), 0.0f, 1.0f);
    t.setPositionAndRotation(t.position() + (desired - t.position()) * blend, orientation);
}
