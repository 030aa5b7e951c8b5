// The devices of a game window, installed for as long as it is open: sound
// on SDL audio under the settings' two sound switches ("enableSound" for
// every clip, "enableSoundSp1" also for the sound zones' announcer) at the
// volumes of its sliders, rumble on game controllers, the stored mouse
// sensitivity for mouse steering, and the stored graphics choices (the menu
// applies them too; a map started straight from the command line gets them
// here). Headless programs never create it, so they stay silent and log
// vibration.
#pragma once

#include "core/PrefKeys.h"
#include "app/StoredSound.h"
#include "platform/audio/SdlAudio.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/render/ControllerRumble.h"
#include "platform/render/RunWindow.h"
#include "platform/services/Graphics.h"
#include "platform/services/Services.h"
#include "run/controls/MouseSensitivity.h"

#include <memory>

namespace app {

class WindowDevices {
public:
    explicit WindowDevices(render::WindowOptions& options) {
        if (auto sound = audio::SdlAudio::open(storedSoundSwitches())) {
            previousAudio_ = services::setAudio(std::move(sound));
            audioSet_ = true;
        }
        previousVibration_ = services::setVibration(std::make_unique<render::ControllerRumble>());
        options.mouseSensitivity = [] { return run::controls::storedMouseSensitivity(); };
        const prefs::PreferenceStore& store = prefs::store();
        services::Graphics& g = services::graphics();
        if (store.hasKey(core::keys::kQuality)) g.setQualityLevel(store.getInt(core::keys::kQuality), true);
        if (store.hasKey(core::keys::kOptAa)) g.setAntiAliasing(store.getInt(core::keys::kOptAa));
        g.setShadows(store.getInt(core::keys::kOptGolge) != 1);  // stored inverted: 1 = off
        g.setSpeedEffect(store.getInt(core::keys::kSpeedEffect) == 1);
    }
    ~WindowDevices() {
        services::setVibration(std::move(previousVibration_));
        if (audioSet_) services::setAudio(std::move(previousAudio_));
    }
    WindowDevices(const WindowDevices&) = delete;
    WindowDevices& operator=(const WindowDevices&) = delete;

private:
    std::unique_ptr<services::Audio> previousAudio_;
    std::unique_ptr<services::Vibration> previousVibration_;
    bool audioSet_ = false;
};

}  // namespace app
