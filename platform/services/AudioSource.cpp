/*
 * Looks up both the audio service and the object's name on each call, keeping no state.
 */
#include "platform/services/AudioSource.h"

#include "platform/engine/GameObject.h"
#include "platform/services/Services.h"

namespace services {

void AudioSource::playOneShot(const std::string& clip) { audio().play(clip, gameObject().name()); }

}  // namespace services
