#include "frontend/OptionsManager.h"

#include "core/PrefKeys.h"
#include "frontend/menuManager.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/services/Graphics.h"
#include "platform/ui/Rect.h"
#include "platform/ui/Slider.h"

#include <charconv>
#include <cstdio>

namespace {

using namespace core::keys;

void colourChildren(const engine::ObjectRef& panel, const std::string& activeName, const ui::Color& active,
                    const ui::Color& passive) {
    engine::GameObject* p = panel.get();
    if (!p) return;
    for (engine::GameObject* child : p->children())
        if (auto* image = child->getComponent<ui::Image>()) image->color = child->name() == activeName ? active : passive;
}

std::string twoDecimals(float v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", static_cast<double>(v));
    return text;
}

}  // namespace

void OptionsManager::start() {
    // Goes through the button handler, so the stored count is parsed, applied and written back in
    // the same way as a click.
    On_OptionsAADegistir(std::to_string(prefs::store().getInt(kOptAa)));
    // The stored switch takes effect at once, within the quality rule.
    services::graphics().setShadows(Golge() && services::graphics().qualityLevel() > kNoShadowLevel);
    if (engine::GameObject* panel = PanelOptions.get()) {
        panel->setActive(false);
        if (auto* rt = panel->getComponent<ui::RectTransform>()) rt->anchoredPosition = {0.0f, 0.0f};
        UIGuncelle();
    }
}

bool OptionsManager::Golge() const { return prefs::store().getInt(kOptGolge) == 0; }

void OptionsManager::setGolge(bool on) {
    // The stored value is inverted: 0 means on and 1 means off, which makes shadows on the default
    // for a missing key.
    prefs::store().setInt(kOptGolge, on ? 0 : 1);
    prefs::store().save();
    services::graphics().setShadows(on);
}

int OptionsManager::AntiAliasing() const { return services::graphics().antiAliasing(); }

void OptionsManager::setSensivity(float value) {
    prefs::store().setFloat(kOptSens, value);
    prefs::store().save();
}

void OptionsManager::GrafikAyarla(const std::string& grafik) {
    // The name is read only when the delay ends. If a second preset is chosen within 0.1 seconds,
    // both pending routines apply the second one.
    hedefgrafik = grafik;
    startRoutine(applyLater());
}

engine::Routine OptionsManager::applyLater() {
    co_await engine::WaitSeconds{kApplyDelaySeconds};
    grafikAyarlariniUygula();
}

void OptionsManager::grafikAyarlariniUygula() {
    services::Graphics& g = services::graphics();
    const auto& names = g.qualityNames();
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] != hedefgrafik) continue;
        // The menu keeps the one stored value and its drop-down; without a
        // menu (a test of the panel alone) the level still applies.
        if (menuManager* menu = engine().findObjectOfType<menuManager>(true))
            menu->setQuality(static_cast<int>(i));
        else
            g.setQualityLevel(static_cast<int>(i), true);
    }
    qualityChanged();
}

void OptionsManager::qualityChanged() {
    if (services::graphics().qualityLevel() <= kNoShadowLevel)
        setGolge(false);
    else
        services::graphics().setShadows(Golge());
    UIGuncelle();
}

void OptionsManager::On_GolgeClicked() {
    setGolge(!Golge());
    // Undoes the toggle at low quality. At level 1 with shadows off, the line above stores 0 and
    // this one stores 1 again, so a click there always ends with shadows off.
    if (services::graphics().qualityLevel() <= kNoShadowLevel) setGolge(false);
    UIGuncelle();
}

void OptionsManager::On_OptionsAADegistir(const std::string& aa) {
    int samples = 0;
    const auto [end, ec] = std::from_chars(aa.data(), aa.data() + aa.size(), samples);
    // The whole string must be a number: "4" passes, while "4x" or an empty string is logged and
    // changes neither the engine nor the store.
    if (ec != std::errc() || end != aa.data() + aa.size()) {
        engine::log::warn("options: \"" + aa + "\" is not an anti-aliasing sample count");
        return;
    }
    services::graphics().setAntiAliasing(samples);
    prefs::store().setInt(kOptAa, samples);
    prefs::store().save();
    UIGuncelle();
}

void OptionsManager::On_SensivitySlider() {
    if (const ui::Slider* s = sldSensivitySlider.get()) setSensivity(s->value());
    if (ui::Text* t = txtSensivity.get()) t->text = twoDecimals(Sensivity());
}

void OptionsManager::On_SensivityResetClicked() {
    setSensivity(1.0f);
    UIGuncelle();
}

void OptionsManager::On_OptionsPanelKapat() {
    if (engine::GameObject* panel = PanelOptions.get()) panel->setActive(false);
}

void OptionsManager::UIGuncelle() {
    const services::Graphics& g = services::graphics();
    const auto& names = g.qualityNames();
    const int level = g.qualityLevel();
    // The level is checked against the list before indexing; outside it, no preset name is formed.
    const std::string preset =
        level >= 0 && level < static_cast<int>(names.size()) ? "Button" + names[static_cast<std::size_t>(level)] : "";
    // Buttons are matched by object name, so renaming one in the scene stops it from being
    // highlighted. Children without an Image are skipped.
    colourChildren(PanelGraphcsButtons, preset, renkAktif, renkPasif);
    colourChildren(PanelAAButtons, std::to_string(g.antiAliasing()), renkAktif, renkPasif);
    const bool shadows = Golge();
    if (ui::Image* img = imgBtnShadow.get()) img->color = shadows ? renkAktif : renkPasif;
    if (ui::Text* t = txtBtnShadow.get()) t->text = shadows ? "Shadows On" : "Shadows Off";
    if (ui::Text* t = txtSensivity.get()) t->text = twoDecimals(Sensivity());
    // Set without notifying, so a redraw does not raise the slider's change event as a user's drag
    // would.
    if (ui::Slider* s = sldSensivitySlider.get()) s->setValueWithoutNotify(Sensivity());
}
