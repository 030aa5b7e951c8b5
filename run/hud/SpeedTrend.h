// The colour of the speed readout: green while the speed grows, red for a
// moment after it drops, white while it holds. A change shows for at least
// kHoldSeconds, so a one-step drop (a classic landing) is still seen.
#pragma once

#include "platform/ui/Graphic.h"

namespace run {

inline constexpr ui::Color kSpeedGainColour{0.45f, 1.0f, 0.45f, 1.0f};
inline constexpr ui::Color kSpeedLossColour{1.0f, 0.42f, 0.38f, 1.0f};
inline constexpr ui::Color kSpeedSteadyColour = ui::colors::white;

class SpeedTrend {
public:
    static constexpr float kHoldSeconds = 0.35f;
    static constexpr float kDeadBand = 1.0e-3f;  // a step's change of speed that counts as none

    // One HUD step: the speed now and the seconds since the last step.
    ui::Color update(float speed, float dt);
    void reset(float speed);

private:
    float last_ = 0.0f;
    int sign_ = 0;        // +1 gain, -1 loss, 0 steady
    float held_ = 0.0f;   // seconds since the last change
    bool primed_ = false;
};

}  // namespace run
