// The settings page's handlers of menuManager: each stores one key and
// saves the store at its end; the run reads the keys when a map starts.
#include "core/Globals.h"
#include "core/MapCatalogue.h"
#include "core/PrefKeys.h"
#include "frontend/MenuPlaces.h"
#include "frontend/MenuRules.h"
#include "frontend/menuManager.h"

#include "frontend/OptionsManager.h"
#include "platform/engine/Engine.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/services/Graphics.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Toggle.h"

namespace {

using namespace core::keys;

// The steppers' only step size.
constexpr float kStep = 0.5f;

// Adds num to the slider, then stores and displays the value read back from it, not the requested
// sum. At the slider's maximum, a step of 0.5 therefore stores the maximum again. Without a slider
// no key is written; without a readout the value is still stored.
void stepSlider(const engine::Ref<ui::Slider>& slider, const engine::Ref<ui::Text>& readout, const char* key,
                float num) {
    prefs::PreferenceStore& s = prefs::store();
    if (ui::Slider* sl = slider.get()) {
        sl->setValue(sl->value() + num);  // the slider clamps to its range
        s.setFloat(key, sl->value());
        if (ui::Text* t = readout.get()) t->text = frontend::generalNumber(sl->value());
    }
    s.save();
}

// Records the state the toggle has now and does not flip it, so it has to run after the widget has
// changed. A missing toggle leaves the key as it was.
void storeToggle(const engine::Ref<ui::Toggle>& toggle, const char* key) {
    prefs::PreferenceStore& s = prefs::store();
    if (const ui::Toggle* t = toggle.get()) s.setInt(key, t->isOn() ? 1 : 0);
    s.save();
}

void storeVolume(const engine::Ref<ui::Slider>& slider, const engine::Ref<ui::Text>& readout, const char* key) {
    const ui::Slider* sl = slider.get();
    if (!sl) return;
    prefs::store().setFloat(key, sl->value());
    if (ui::Text* t = readout.get()) t->text = frontend::volumeText(sl->value());
    prefs::store().save();
}

}  // namespace

// In these three, num is a signed change added to the current value, not the new value.
void menuManager::setSensitivity(float num) { stepSlider(slider_sensitivity, text_sensitivity, kSensitivity, num); }
void menuManager::setFieldofview(float num) { stepSlider(slider_fieldofview, text_fieldofview, kFieldOfView, num); }
void menuManager::setCameratilt(float num) { stepSlider(slider_cameratilt, text_cameratilt, kCameraTilt, num); }

// The name must match exactly, case included; any other string changes nothing and does not save.
// "setCameratilt" here moves the tilt slider by -0.5.
void menuManager::setMinus(const std::string& name) {
    if (name == "setSensitivity") setSensitivity(-kStep);
    else if (name == "setFieldofview") setFieldofview(-kStep);
    else if (name == "setCameratilt") setCameratilt(-kStep);
}

void menuManager::setPlus(const std::string& name) {
    if (name == "setSensitivity") setSensitivity(kStep);
    else if (name == "setFieldofview") setFieldofview(kStep);
    else if (name == "setCameratilt") setCameratilt(kStep);
}

void menuManager::setShowhands() { storeToggle(toggle_showhands, kShowHands); }
void menuManager::setShowFPS() { storeToggle(toggle_showFPS, kShowFPS); }
void menuManager::setUseSwipe() { storeToggle(toggle_useSwipe, kUseSwipe); }
void menuManager::setUseGyro() { storeToggle(toggle_useGyro, kUseGyro); }
void menuManager::setShowchat() { storeToggle(toggle_enableChat, kEnableChat); }
void menuManager::setSound() { storeToggle(toggle_enableSound, kEnableSound); }
void menuManager::setSoundSp() { storeToggle(toggle_enableSoundSp, kEnableSoundSp1); }
void menuManager::setSpeed() { storeToggle(toggle_enableSpeed, kEnableSpeed); }
void menuManager::setVibro() { storeToggle(toggle_enableVibro, kEnableVibro); }

void menuManager::setVolumeMaster() { storeVolume(slider_volumeMaster, text_volumeMaster, kVolumeMaster); }
void menuManager::setVolumeEffects() { storeVolume(slider_volumeEffects, text_volumeEffects, kVolumeEffects); }
void menuManager::setVolumeAnnouncer() { storeVolume(slider_volumeAnnouncer, text_volumeAnnouncer, kVolumeAnnouncer); }

// The run reads the engine's switch as it draws, so it applies at once.
void menuManager::setSpeedEffect() {
    storeToggle(toggle_speedEffect, kSpeedEffect);
    if (const ui::Toggle* t = toggle_speedEffect.get()) services::graphics().setSpeedEffect(t->isOn());
}

// Besides the stored key, the global is updated at once, so code that reads it sees the change
// without going back to the store.
void menuManager::setAutoR() {
    if (const ui::Toggle* t = toggle_enableAutoR.get()) Globals::AutoR = t->isOn();
    storeToggle(toggle_enableAutoR, kEnableAutoR);
}

void menuManager::setUseGPGS() {
    const ui::Toggle* t = toggle_useGPGS.get();
    if (!t) return;
    prefs::PreferenceStore& s = prefs::store();
    if (t->isOn()) {
        s.setInt(kUseGPGS, 1);
        // Saved before the scene load, so the 1 is already in the store when the next scene reads
        // it.
        s.save();
        engine().scenes().load(core::kAuthScene);  // signs in again and comes back
        return;
    }
    // The 0 is stored before signing out, so the key already reads as off during the sign-out.
    s.setInt(kUseGPGS, 0);
    s.save();
    frontend::signOutOfProvider();
}

// The one quality value: the drop-down here and the graphics panel's
// presets both come here, both show the level afterwards, and the renderer
// takes everything it draws with from it.
void menuManager::setQuality(int q_id) {
    services::Graphics& g = services::graphics();
    g.setQualityLevel(q_id, true);
    prefs::store().setInt(kQuality, g.qualityLevel());  // clamped, as applied
    prefs::store().save();
    if (ui::Dropdown* d = dropdown_quality.get()) d->setValueWithoutNotify(g.qualityLevel());
    if (OptionsManager* options = engine().findObjectOfType<OptionsManager>(true)) options->qualityChanged();
}

// Writes both keys as a pair so that exactly one is 1: id 0 gives buttons 1 and joystick 0, id 1
// the reverse. Any other id leaves the keys and marks alone.
void menuManager::setControls(int id) {
    prefs::PreferenceStore& s = prefs::store();
    if (id == 0 || id == 1) {
        s.setInt(kUseButtons, id == 0 ? 1 : 0);
        s.setInt(kUseJoystick, id == 1 ? 1 : 0);
        showMarks(id == 0);
    }
    s.save();
}
