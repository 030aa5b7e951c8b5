/*
 * Formats a float in fixed notation and then trims the text.
 */
#include "run/TuningSlider.h"

#include <charconv>
#include <cmath>

namespace run {

std::string roundedText(float value, int decimals) {
    if (!std::isfinite(value)) return "0";
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, static_cast<double>(value), std::chars_format::fixed, decimals);
    std::string text(buf, res.ptr);
    // Only a text with a point is trimmed, so "10" at 0 decimals keeps its zero.
    if (text.find('.') != std::string::npos) {
        while (!text.empty() && text.back() == '0') text.pop_back();
        if (!text.empty() && text.back() == '.') text.pop_back();
    }
    // -0.001 at 2 decimals gives "-0.00", which the trimming leaves as "-0".
    if (text == "-0") text = "0";
    return text;
}

}  // namespace run
