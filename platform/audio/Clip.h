// Sound clips as the mixer plays them: mono float samples at kSampleRate.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace audio {

inline constexpr int kSampleRate = 44100;  // samples per second

struct Clip {
    std::vector<float> samples;  // -1 .. 1
    bool announcer = false;      // a sound-zone clip: also needs the zone switch
    double seconds() const { return static_cast<double>(samples.size()) / kSampleRate; }
};

using ClipBank = std::map<std::string, Clip, std::less<>>;

// Every clip the game plays, by the names in services::clips: the effects
// are synthesised here, the announcer's words come from the speech made at
// build time (or from synthesised fanfares where there was no speech
// synthesiser).
ClipBank gameClips();

// Reads a 16-bit PCM WAV (mono or stereo, any rate) into a clip at
// kSampleRate; empty samples when the bytes are not such a file.
Clip clipFromWav(std::string_view bytes);

}  // namespace audio
