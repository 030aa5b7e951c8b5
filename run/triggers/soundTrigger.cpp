/*
 * Reads the sound preference at start, then lets the first qualifying touch play the clips whose
 * flags are set.
 */
#include "run/triggers/soundTrigger.h"

#include "core/Globals.h"
#include "core/PrefKeys.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/services/AudioSource.h"
#include "run/triggers/LocalPlayer.h"

void soundTrigger::start() {
    isEnabled = prefs::store().getInt(core::keys::kEnableSoundSp1) == 1;
}

void soundTrigger::onTriggerEnter(engine::GameObject& other) {
    if (!isEnabled || Globals::isSpeedrun || isPlayed || !run::ownedLocally(other)) return;
    // Each clip starts at once on the same source; they overlap.
    if (auto* source = audio_source.get()) {
        if (isImpressive) source->playOneShot(audio_Impressive);
        if (isPerfect) source->playOneShot(audio_Perfect);
        if (isGodlike) source->playOneShot(audio_Godlike);
    }
    // Set even if no source or flag was there, so such a touch also uses up the zone.
    isPlayed = true;
}
