// A small elapsed-uptime timer whose handlers are bound to controls: it
// marks the device uptime (milliseconds since boot, a 32-bit count) under
// "LastSTime" and later measures the time since that mark; a mark larger
// than the current uptime means the device restarted, and the current
// uptime alone is taken. The object survives scene loads.
#pragma once

#include "platform/engine/Component.h"

#include <cstdint>
#include <functional>

namespace economy {

// Milliseconds since boot, cut to 32 bits like the device counter.
std::int32_t deviceUptimeMs();

class TimerController : public engine::Component {
public:
    // Where the uptime comes from; tests replace it.
    std::function<std::int32_t()> uptime = deviceUptimeMs;

    void awake() override;

    void SetLastTime();
    void DeleteLastTime();
    bool UpdateTimer();
    // Milliseconds, as last computed by UpdateTimer.
    std::int64_t GetTimerValue() const { return timerValue_; }
    void test();

private:
    std::int64_t timerValue_ = 0;
};

}  // namespace economy
