// The game window's sound settings as the SDL device reads them at each
// clip: "enableSound" for every clip, "enableSoundSp1" also for the sound
// zones' announcer, and the three volume sliders.
#pragma once

#include "core/PrefKeys.h"
#include "platform/audio/SdlAudio.h"
#include "platform/prefs/PreferenceStore.h"

namespace app {

// The sliders' per cent as mixer gains; a key not stored yet is full volume.
inline audio::Volumes storedVolumes(const prefs::PreferenceStore& store) {
    const auto gain = [&](const char* key) {
        return store.getFloat(key, core::keys::kFullVolume) / core::keys::kFullVolume;
    };
    return {gain(core::keys::kVolumeMaster), gain(core::keys::kVolumeEffects), gain(core::keys::kVolumeAnnouncer)};
}

inline audio::SoundSwitches storedSoundSwitches() {
    return {[] { return prefs::store().getInt(core::keys::kEnableSound) == 1; },
            [] { return prefs::store().getInt(core::keys::kEnableSoundSp1) == 1; },
            [] { return storedVolumes(prefs::store()); }};
}

}  // namespace app
