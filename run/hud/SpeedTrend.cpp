/*
 * Turns successive speed samples into a colour by remembering the sign of the last real change and
 * how long ago it came.
 */
#include "run/hud/SpeedTrend.h"

namespace run {

void SpeedTrend::reset(float speed) {
    last_ = speed;
    sign_ = 0;
    held_ = 0.0f;
    primed_ = true;
}

ui::Color SpeedTrend::update(float speed, float dt) {
    // The first sample has nothing to compare with, so it shows as steady.
    if (!primed_) reset(speed);
    const float change = speed - last_;
    last_ = speed;
    if (change > kDeadBand || change < -kDeadBand) {
        sign_ = change > 0.0f ? 1 : -1;
        held_ = 0.0f;
    } else {
        held_ += dt;
        if (held_ >= kHoldSeconds) sign_ = 0;
    }
    return sign_ > 0 ? kSpeedGainColour : sign_ < 0 ? kSpeedLossColour : kSpeedSteadyColour;
}

}  // namespace run
