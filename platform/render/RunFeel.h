// What a runner feels in the view, read from the camera's own motion (so
// it needs nothing from the game and changes nothing in it): the hands
// sway with speed, dip on a landing and lag on a jump, and the screen's
// edges flash yellow on entering a checkpoint zone and green on reaching
// the finish; at high speed (when the player switched it on) lines streak
// from the edges and the view widens. Pure math, no GL, so it is testable headless.
#pragma once

#include "platform/render/CameraView.h"
#include "platform/render/DrawItem.h"

#include <glm/glm.hpp>

#include <optional>

namespace render {

struct EdgeFlash {
    glm::vec3 colour{0.0f};
    float strength = 0.0f;  // 0..1; fades over kFlashSeconds
};

inline constexpr float kFlashSeconds = 0.6f;
// Above this horizontal speed the speed effect starts; at kSpeedEffectFull
// it is at its strongest.
inline constexpr float kSpeedEffectFrom = 8.0f;
inline constexpr float kSpeedEffectFull = 16.0f;
inline constexpr float kSpeedEffectWidening = 8.0f;  // degrees added to the view at full strength
// Faster than this between two frames is a respawn or teleport, not motion.
inline constexpr float kTeleportSpeed = 60.0f;

class RunFeel {
public:
    // One drawn frame `seconds` after the last (0: a still, nothing moves).
    void update(const CameraView& camera, const SceneItems& items, float seconds);
    // Camera-space transform for the hands' items.
    glm::mat4 handsOffset() const;
    EdgeFlash flash() const { return flash_; }
    // 0..1: how strongly speed lines and the wider view show.
    float speedEffect() const;

private:
    void watchZones(const glm::vec3& eye, const SceneItems& items);

    std::optional<glm::vec3> lastEye_;
    float lastYaw_ = 0.0f;
    float lastRise_ = 0.0f;  // vertical speed of the last frame
    float phase_ = 0.0f;     // of the sway
    float speed_ = 0.0f;     // horizontal, smoothed
    float rise_ = 0.0f;      // vertical, smoothed
    float turn_ = 0.0f;      // yaw rate, smoothed, radians per second
    float landing_ = 0.0f;   // the landing dip, decaying
    EdgeFlash flash_;
    std::optional<glm::vec3> inCheckpoint_;  // centre of the zone the eye is in
    bool atFinish_ = false;
};

}  // namespace render
