// What the tuning slider handlers need from a slider: its value and the text
// of its label. The HUD's slider widget adapts itself to this.
#pragma once

#include <string>

namespace run {

class TuningSlider {
public:
    virtual ~TuningSlider() = default;
    virtual float value() const = 0;
    virtual void setLabel(const std::string& text) = 0;
};

// value rounded to `decimals`, in the shortest form without trailing zeros
// ("12", "12.5", "0.33"); "." as the decimal point whatever the locale.
std::string roundedText(float value, int decimals);

}  // namespace run
