// The effect sounds, made from a few oscillators and envelopes at start-up:
// nothing to ship, and each is short enough to build in microseconds.
#include "platform/audio/Clip.h"
#include "platform/audio/SpokenClips.h"
#include "platform/services/Device.h"

#include <cmath>
#include <cstdint>

namespace audio {

namespace {
constexpr double kTau = 6.283185307179586;

struct Tone {
    double seconds;
    double startHz, endHz;  // frequency glides linearly
    double volume;
    double noise = 0.0;   // share of white noise
    double decay = 8.0;   // exponential decay per second
    double attack = 0.004;
};

void addTone(std::vector<float>& out, double at, const Tone& t, std::uint32_t& seed) {
    const auto begin = static_cast<std::size_t>(at * kSampleRate);
    const auto count = static_cast<std::size_t>(t.seconds * kSampleRate);
    if (out.size() < begin + count) out.resize(begin + count, 0.0f);
    double phase = 0.0;
    for (std::size_t i = 0; i < count; ++i) {
        const double s = static_cast<double>(i) / kSampleRate;
        const double hz = t.startHz + (t.endHz - t.startHz) * (s / t.seconds);
        phase += kTau * hz / kSampleRate;
        seed = seed * 1664525u + 1013904223u;  // a small LCG: the same noise every start
        const double white = static_cast<double>(seed >> 8) / 8388608.0 - 1.0;
        const double envelope = std::min(1.0, s / t.attack) * std::exp(-t.decay * s) *
                                std::min(1.0, (t.seconds - s) / 0.01);  // no click at the end
        const double v = (1.0 - t.noise) * std::sin(phase) + t.noise * white;
        out[begin + i] += static_cast<float>(t.volume * envelope * v);
    }
}

Clip make(std::initializer_list<std::pair<double, Tone>> tones, bool announcer = false) {
    Clip c;
    c.announcer = announcer;
    std::uint32_t seed = 12345u;
    for (const auto& [at, tone] : tones) addTone(c.samples, at, tone, seed);
    return c;
}

// Where no speech was made at build time: a rising fanfare per word, higher
// for the greater praise.
Clip fanfare(double rootHz) {
    return make({{0.00, {0.18, rootHz, rootHz, 0.35, 0.0, 4.0}},
                 {0.14, {0.18, rootHz * 1.26, rootHz * 1.26, 0.35, 0.0, 4.0}},
                 {0.28, {0.45, rootHz * 1.5, rootHz * 1.5, 0.40, 0.0, 3.0}}},
                true);
}

Clip spokenOr(std::string_view wav, double fallbackHz) {
    Clip c = clipFromWav(wav);
    if (c.samples.empty()) return fanfare(fallbackHz);
    c.announcer = true;
    return c;
}
}  // namespace

ClipBank gameClips() {
    namespace names = services::clips;
    ClipBank bank;
    bank[names::kJump] = make({{0.0, {0.12, 330.0, 620.0, 0.30, 0.05, 18.0}}});
    // Landings, one per surface: the same short thud, shaped by what it hits.
    const Tone thud{0.10, 120.0, 60.0, 0.45, 0.35, 30.0};
    bank[names::kLand] = make({{0.0, thud}});
    bank[names::kLandSnow] = make({{0.0, {0.16, 260.0, 180.0, 0.30, 0.85, 20.0, 0.015}}});  // a soft crunch
    bank[names::kLandLava] = make({{0.0, {0.16, 80.0, 40.0, 0.50, 0.30, 18.0}},             // heavy basalt
                                   {0.02, {0.22, 1800.0, 1500.0, 0.07, 0.90, 10.0, 0.02}}});  // and a hiss
    bank[names::kLandGrass] = make({{0.0, {0.09, 150.0, 90.0, 0.32, 0.50, 35.0, 0.008}}});  // muffled
    bank[names::kLandSand] = make({{0.0, {0.13, 420.0, 260.0, 0.24, 0.92, 24.0, 0.010}}});  // a dry hush
    bank[names::kLandCity] = make({{0.0, thud}, {0.0, {0.20, 880.0, 860.0, 0.10, 0.0, 18.0}}});  // a ring of steel
    bank[names::kLandCave] = make({{0.0, thud},  // and its echoes off the walls
                                   {0.13, {0.10, 120.0, 60.0, 0.16, 0.35, 30.0}},
                                   {0.26, {0.10, 120.0, 60.0, 0.06, 0.35, 30.0}}});
    bank[names::kLandToy] = make({{0.0, {0.08, 520.0, 380.0, 0.30, 0.10, 40.0}}});  // a plastic bonk
    bank[names::kDeath] = make({{0.0, {0.55, 420.0, 90.0, 0.40, 0.25, 3.0}},
                                {0.0, {0.30, 60.0, 40.0, 0.35, 0.6, 10.0}}});
    bank[names::kFinish] = make({{0.00, {0.20, 523.3, 523.3, 0.30, 0.0, 5.0}},
                                 {0.12, {0.20, 659.3, 659.3, 0.30, 0.0, 5.0}},
                                 {0.24, {0.20, 784.0, 784.0, 0.30, 0.0, 5.0}},
                                 {0.36, {0.60, 1046.5, 1046.5, 0.35, 0.0, 3.0}}});
    bank[names::kCaseTick] = make({{0.0, {0.03, 2400.0, 1800.0, 0.25, 0.3, 90.0, 0.001}}});
    bank[names::kWheelTick] = make({{0.0, {0.025, 1300.0, 1100.0, 0.25, 0.5, 110.0, 0.001}}});
    bank[names::kImpressive] = spokenOr(spokenImpressive(), 392.0);
    bank[names::kPerfect] = spokenOr(spokenPerfect(), 440.0);
    bank[names::kGodlike] = spokenOr(spokenGodlike(), 523.3);
    return bank;
}

}  // namespace audio
