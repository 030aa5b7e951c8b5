// Kept name: see docs/NAMES.md.
// The graphics options panel: quality presets by name, anti-aliasing, the
// shadow switch and a sensitivity slider with keys of its own ("opt_aa",
// "opt_golge", "opt_sens"). It changes the engine's graphics options
// (services::graphics()), which the window's renderer applies.
#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/ui/Graphic.h"

#include <string>

namespace ui {
class Slider;
}

class OptionsManager : public engine::Component {
public:
    // At quality levels up to this index shadows are always off.
    static constexpr int kNoShadowLevel = 1;
    static constexpr double kApplyDelaySeconds = 0.1;

    std::string hedefgrafik;  // the preset name waiting to be applied
    engine::Ref<ui::Image> imgBtnShadow;
    engine::ObjectRef PanelAAButtons;       // children named after sample counts ("0", "2", ...)
    engine::ObjectRef PanelGraphcsButtons;  // kept spelling; children named "Button" + quality level name
    engine::ObjectRef PanelOptions;
    ui::Color renkAktif{0.95f, 0.65f, 0.15f, 1.0f};
    ui::Color renkPasif{0.15f, 0.15f, 0.2f, 0.8f};
    engine::Ref<ui::Slider> sldSensivitySlider;  // kept spelling
    engine::Ref<ui::Text> txtBtnShadow;
    engine::Ref<ui::Text> txtSensivity;  // kept spelling

    void start() override;

    void GrafikAyarla(const std::string& grafik);
    void grafikAyarlariniUygula();
    void On_GolgeClicked();
    void On_OptionsAADegistir(const std::string& aa);
    void On_SensivitySlider();  // kept spelling
    void On_SensivityResetClicked();  // kept spelling
    void On_OptionsPanelKapat();
    void UIGuncelle();
    // The quality level changed (from here or the settings' drop-down):
    // the shadow rule and the highlight follow it.
    void qualityChanged();

    // The panel's sensitivity: always reads 1; writing stores "opt_sens".
    float Sensivity() const { return 1.0f; }  // kept spelling
    void setSensivity(float value);  // kept spelling
    // The shadow switch: on while "opt_golge" holds 0 (or is missing).
    bool Golge() const;
    void setGolge(bool on);
    int AntiAliasing() const;

private:
    engine::Routine applyLater();
};
