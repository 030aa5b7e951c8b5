/*
 * Turns the bytes of a WAV file into mono float samples at the mixer's rate. One pass over the
 * chunks collects the format and the sample bytes, then the frames are mixed down to one channel
 * and resampled. Input it can't use gives back the clip as it was first constructed, not an error.
 */
#include "platform/audio/Clip.h"

#include <cstdint>

namespace audio {

namespace {
std::uint32_t le32(std::string_view b, std::size_t at) {
    std::uint32_t v = 0;
    // Works from the highest byte down: bytes 01 02 00 00 give 0x0201, or 513. The unsigned cast
    // keeps a byte of 0x80 or more from being sign-extended over the others.
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[at + static_cast<std::size_t>(i)]);
    return v;
}
std::uint16_t le16(std::string_view b, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) |
                                      (static_cast<unsigned char>(b[at + 1]) << 8));
}
}  // namespace

Clip clipFromWav(std::string_view b) {
    Clip clip;
    if (b.size() < 12 || b.substr(0, 4) != "RIFF" || b.substr(8, 4) != "WAVE") return clip;
    int channels = 0, rate = 0, bits = 0;
    std::string_view data;
    for (std::size_t at = 12; at + 8 <= b.size();) {
        const std::string_view id = b.substr(at, 4);
        const std::size_t size = le32(b, at + 4);
        const std::size_t body = at + 8;
        // The loop condition keeps body within b, so this subtraction can't wrap; body + size
        // could overflow where size_t has 32 bits.
        if (size > b.size() - body) break;  // a chunk running past the end: stop, keep what was read
        if (id == "fmt " && size >= 16) {
            if (le16(b, body) != 1) return clip;  // PCM only
            channels = le16(b, body + 2);
            rate = static_cast<int>(le32(b, body + 4));
            bits = le16(b, body + 14);
        } else if (id == "data") {
            data = b.substr(body, size);
        }
        // Chunks are padded to an even length and size leaves the pad byte out: a 5-byte body
        // moves on by 6.
        at = body + size + (size & 1);
    }
    // espeak-ng writes a streaming header whose data size is 0xFFFFFFFF; take the rest.
    if (data.empty()) {
        const std::size_t at = b.find("data");
        if (at != std::string_view::npos && at + 8 <= b.size()) data = b.substr(at + 8);
    }
    if (channels < 1 || channels > 2 || bits != 16 || rate <= 0 || data.empty()) return clip;
    const std::size_t frames = data.size() / (2u * static_cast<std::size_t>(channels));
    std::vector<float> source(frames);
    for (std::size_t f = 0; f < frames; ++f) {
        float sum = 0.0f;
        for (int c = 0; c < channels; ++c) {
            const auto s = static_cast<std::int16_t>(le16(data, (f * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)) * 2));
            sum += static_cast<float>(s) / 32768.0f;
        }
        source[f] = sum / static_cast<float>(channels);
    }
    // Linear resampling to the mixer's rate.
    const double step = static_cast<double>(rate) / kSampleRate;
    const auto out = static_cast<std::size_t>(static_cast<double>(frames) / step);
    clip.samples.resize(out);
    for (std::size_t i = 0; i < out; ++i) {
        // At half the mixer's rate step is 0.5, so output 3 sits at x = 1.5, midway between source
        // frames 1 and 2.
        const double x = static_cast<double>(i) * step;
        const auto k = static_cast<std::size_t>(x);
        const float t = static_cast<float>(x - static_cast<double>(k));
        const float a = source[k], c = k + 1 < frames ? source[k + 1] : a;
        clip.samples[i] = a + (c - a) * t;
    }
    return clip;
}

}  // namespace audio
