/*
 * Measures elapsed uptime against a mark kept in the preference store. SetLastTime writes the
 * mark, UpdateTimer compares it with the current uptime and keeps the result for GetTimerValue,
 * and DeleteLastTime removes it. Since the mark is in the store, it outlasts the process.
 */
#include "economy/TimerController.h"

#include "core/PrefKeys.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/prefs/PreferenceStore.h"

#include <ctime>
#include <string>

namespace economy {

std::int32_t deviceUptimeMs() {
    timespec ts{};
    clock_gettime(CLOCK_BOOTTIME, &ts);
    const auto ms = static_cast<std::uint64_t>(ts.tv_sec) * 1000u + static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u;
    // Only the low 32 bits are kept, so the count turns negative after about 24.8 days of uptime.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(ms));
}

void TimerController::awake() { engine().dontDestroyOnLoad(gameObject()); }

void TimerController::SetLastTime() {
    prefs::PreferenceStore& s = prefs::store();
    s.setInt(core::keys::kLastSTime, uptime());
    s.save();
}

void TimerController::DeleteLastTime() {
    prefs::PreferenceStore& s = prefs::store();
    s.deleteKey(core::keys::kLastSTime);
    s.save();
}

bool TimerController::UpdateTimer() {
    const std::int32_t now = uptime();
    prefs::PreferenceStore& s = prefs::store();
    // Without a mark, timerValue_ keeps its earlier result; the return value tells the two cases
    // apart.
    if (!s.hasKey(core::keys::kLastSTime)) return false;
    const std::int32_t stored = s.getInt(core::keys::kLastSTime);
    engine::log::info(std::to_string(stored) + "  :  " + std::to_string(now) + "  :  " + std::to_string(now));
    // A mark of 5000 at uptime 8000 gives 3000; at uptime 2000 the mark is the larger, so the
    // result is 2000. The subtraction is done in 64 bits because the difference of two 32-bit
    // counts may not fit in 32.
    timerValue_ = stored > now ? static_cast<std::int64_t>(now)
                               : static_cast<std::int64_t>(now) - static_cast<std::int64_t>(stored);
    return true;
}

void TimerController::test() {
    UpdateTimer();
    engine::log::info(std::to_string(timerValue_));
}

}  // namespace economy
