#include "run/RunTexts.h"

#include "run/TuningSlider.h"

#include <charconv>
#include <cmath>

namespace run {

namespace {
// Infinity and NaN are printed as zero, so with two decimals they give "0.00".
std::string fixed(double value, int decimals) {
    if (!std::isfinite(value)) value = 0.0;
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    return std::string(buf, res.ptr);
}
}  // namespace

std::string secondsText(float seconds) {
    return roundedText(seconds, 2) + " s";
}

std::string speedText(float speed) {
    return "Speed: " + fixed(speed, 2);
}

std::string worldRecordText(std::int64_t scoreMillis) {
    return "WR: " + fixed(static_cast<double>(scoreMillis) / 1000.0, 2);
}

std::string floatText(float value) {
    if (!std::isfinite(value)) return "0";
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, res.ptr);
}

// A time of 0.125 becomes 12.5 hundredths, rounds to the even 12 and returns 0.12.
float roundedRecord(float seconds) {
    // nearbyint rounds halves to even in the default rounding mode.
    return static_cast<float>(std::nearbyint(static_cast<double>(seconds) * 100.0) / 100.0);
}

}  // namespace run
