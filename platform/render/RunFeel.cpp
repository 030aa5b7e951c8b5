#include "platform/render/RunFeel.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>

namespace render {

namespace {
const glm::vec3 kCheckpointFlash(1.0f, 0.85f, 0.2f);
const glm::vec3 kFinishFlash(0.3f, 1.0f, 0.45f);
constexpr float kFinishReach = 3.0f;  // world units above a finish box the eye counts as on it

// Whether `p` lies in the unit box of `model`, its top raised by `raise` world units.
bool inside(const glm::mat4& model, const glm::vec3& p, float raise) {
    const glm::vec3 local = glm::vec3(glm::inverse(model) * glm::vec4(p, 1.0f));
    const float height = glm::length(glm::vec3(model[1]));
    const float top = 0.5f + (height > 0.0f ? raise / height : 0.0f);
    return std::abs(local.x) <= 0.5f && std::abs(local.z) <= 0.5f && local.y >= -0.5f && local.y <= top;
}

float approach(float value, float target, float rate, float seconds) {
    return target + (value - target) * std::exp(-rate * seconds);
}
}  // namespace

void RunFeel::watchZones(const glm::vec3& eye, const SceneItems& items) {
    std::optional<glm::vec3> checkpoint;
    bool finish = false;
    for (const DrawItem& item : items.world) {
        if (item.surface == Surface::Checkpoint && !checkpoint && inside(item.model, eye, 0.0f))
            checkpoint = glm::vec3(item.model[3]);
        if (item.surface == Surface::Finish && !finish && inside(item.model, eye, kFinishReach)) finish = true;
    }
    // Each zone flashes once when the eye enters it, not on every frame in it.
    if (checkpoint && checkpoint != inCheckpoint_) flash_ = {kCheckpointFlash, 1.0f};
    if (finish && !atFinish_) flash_ = {kFinishFlash, 1.0f};
    inCheckpoint_ = checkpoint;
    atFinish_ = finish;
}

void RunFeel::update(const CameraView& camera, const SceneItems& items, float seconds) {
    const glm::vec3 eye = camera.position;
    const glm::vec3 forward = camera.forward();
    const float yaw = std::atan2(forward.x, forward.z);
    if (seconds <= 0.0f) return;
    flash_.strength = std::max(0.0f, flash_.strength - seconds / kFlashSeconds);
    landing_ = approach(landing_, 0.0f, 9.0f, seconds);

    const glm::vec3 moved = lastEye_ ? (eye - *lastEye_) / seconds : glm::vec3(0.0f);
    if (!lastEye_ || glm::length(moved) > kTeleportSpeed) {
        // A respawn or the first frame: start still, and no zone flashes
        // for where the jump put the eye.
        lastEye_ = eye;
        lastYaw_ = yaw;
        lastRise_ = 0.0f;
        speed_ = rise_ = turn_ = 0.0f;
        watchZones(eye, items);
        flash_.strength = 0.0f;
        return;
    }
    float dyaw = yaw - lastYaw_;
    if (dyaw > 3.14159265f) dyaw -= 6.2831853f;
    if (dyaw < -3.14159265f) dyaw += 6.2831853f;
    const float horizontal = glm::length(glm::vec2(moved.x, moved.z));
    // Falling fast, then stopped: a landing dips the hands by how hard it was.
    if (lastRise_ < -3.0f && moved.y > -0.5f) landing_ = std::max(landing_, std::min(-lastRise_ * 0.006f, 0.06f));
    speed_ = approach(speed_, horizontal, 8.0f, seconds);
    rise_ = approach(rise_, moved.y, 12.0f, seconds);
    turn_ = approach(turn_, dyaw / seconds, 10.0f, seconds);
    phase_ = std::fmod(phase_ + seconds * (2.0f + speed_ * 0.6f), 6.2831853f);
    lastEye_ = eye;
    lastYaw_ = yaw;
    lastRise_ = moved.y;
    watchZones(eye, items);
}

float RunFeel::speedEffect() const {
    return std::clamp((speed_ - kSpeedEffectFrom) / (kSpeedEffectFull - kSpeedEffectFrom), 0.0f, 1.0f);
}

glm::mat4 RunFeel::handsOffset() const {
    const float sway = std::min(speed_ / 6.0f, 1.5f);
    const glm::vec3 offset(std::sin(phase_) * 0.006f * sway - std::clamp(turn_ * 0.01f, -0.03f, 0.03f),
                           std::cos(2.0f * phase_) * 0.003f * sway - std::clamp(rise_ * 0.003f, -0.025f, 0.025f) -
                               landing_,
                           -std::min(speed_ / 20.0f, 1.0f) * 0.04f);
    return glm::translate(glm::mat4(1.0f), offset);
}

}  // namespace render
