// Built where espeak-ng was missing: no words, the announcer plays fanfares.
#include "platform/audio/SpokenClips.h"

namespace audio {

std::string_view spokenImpressive() { return {}; }
std::string_view spokenPerfect() { return {}; }
std::string_view spokenGodlike() { return {}; }

}  // namespace audio
