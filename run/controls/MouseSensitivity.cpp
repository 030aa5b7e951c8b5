/*
 * Passes both the read and the write of the setting through one clamp, so an out-of-range value in
 * the store never reaches a caller.
 */
#include "run/controls/MouseSensitivity.h"

#include "core/PrefKeys.h"
#include "platform/prefs/PreferenceStore.h"

#include <algorithm>
#include <cmath>

namespace run::controls {

namespace {
float clamped(float value) {
    // Tested first because std::clamp hands NaN back; infinity also gives the default, not the
    // maximum.
    if (!std::isfinite(value)) return kMouseSensitivityDefault;
    return std::clamp(value, kMouseSensitivityMin, kMouseSensitivityMax);
}
}  // namespace

float storedMouseSensitivity() {
    return clamped(prefs::store().getFloat(core::keys::kMouseSensitivity, kMouseSensitivityDefault));
}

float setMouseSensitivity(float value) {
    const float stored = clamped(value);
    prefs::store().setFloat(core::keys::kMouseSensitivity, stored);
    prefs::store().save();
    return stored;
}

}  // namespace run::controls
