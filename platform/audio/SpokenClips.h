// The announcer's words as WAV bytes, spoken by espeak-ng when the game is
// built. Empty where the build had no espeak-ng.
#pragma once

#include <string_view>

namespace audio {

std::string_view spokenImpressive();
std::string_view spokenPerfect();
std::string_view spokenGodlike();

}  // namespace audio
