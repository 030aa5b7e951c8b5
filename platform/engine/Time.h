// Frame timing. The time scale multiplies every scaled quantity: the map's
// paused state is a tiny scale (kPausedTimeScale) so clocks creep and scaled
// waits still end; the race freeze is a scale of exactly 0.
#pragma once

#include <cstdint>

namespace engine {

inline constexpr double kPausedTimeScale = 1e-7;

class Time {
public:
    double timeScale() const { return timeScale_; }
    void setTimeScale(double scale) { timeScale_ = scale < 0.0 ? 0.0 : scale; }
    // The scale this frame's times were taken with when it began: a change
    // during the frame counts from the next one.
    double frameTimeScale() const { return frameTimeScale_; }

    // Scaled frame time, seconds. Inside a fixed step it is the step length.
    float deltaTime() const { return inFixedStep_ ? fixedDeltaTime_ : deltaTime_; }
    float unscaledDeltaTime() const { return unscaledDeltaTime_; }
    float fixedDeltaTime() const { return fixedDeltaTime_; }
    // This frame's unscaled time exactly as the frame runner passed it
    // (replays store it; the float above is rounded).
    double frameSeconds() const { return frameSeconds_; }
    void setFixedDeltaTime(float step) { fixedDeltaTime_ = step > 0.0f ? step : fixedDeltaTime_; }

    double time() const { return time_; }                  // scaled seconds since start
    double unscaledTime() const { return unscaledTime_; }  // real seconds since start
    std::int64_t frameCount() const { return frameCount_; }
    bool inFixedStep() const { return inFixedStep_; }

    // Drops the part of a fixed step accumulated so far, so the next fixed
    // steps fall on the same frames whatever ran before (replays start here).
    void restartFixedSteps() { fixedAccumulator_ = 0.0; }

    // Fixed steps per frame are capped so a long frame cannot spiral.
    int maxFixedStepsPerFrame() const { return maxFixedSteps_; }
    void setMaxFixedStepsPerFrame(int n) { maxFixedSteps_ = n > 0 ? n : 1; }

    int targetFrameRate() const { return targetFrameRate_; }
    void setTargetFrameRate(int fps) { targetFrameRate_ = fps; }

private:
    friend class Engine;
    double timeScale_ = 1.0;
    double frameTimeScale_ = 1.0;
    float deltaTime_ = 0.0f;
    float unscaledDeltaTime_ = 0.0f;
    double frameSeconds_ = 0.0;
    float fixedDeltaTime_ = 0.02f;
    double time_ = 0.0;
    double unscaledTime_ = 0.0;
    double fixedAccumulator_ = 0.0;
    std::int64_t frameCount_ = 0;
    bool inFixedStep_ = false;
    int maxFixedSteps_ = 16;
    int targetFrameRate_ = 60;
};

}  // namespace engine
