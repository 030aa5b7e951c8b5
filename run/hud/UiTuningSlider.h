// A HUD slider as the controller's tuning handlers see it: its value and
// its label (the slider's child text).
#pragma once

#include "platform/ui/Graphic.h"
#include "platform/ui/Slider.h"
#include "run/TuningSlider.h"

namespace run {

class UiTuningSlider : public TuningSlider {
public:
    explicit UiTuningSlider(ui::Slider& slider) : slider_(slider) {}
    float value() const override { return slider_.value(); }
    void setLabel(const std::string& text) override {
        if (ui::Text* label = slider_.label()) label->text = text;
    }

private:
    ui::Slider& slider_;
};

}  // namespace run
