// The clip bank, the WAV reader and the mixer, with no audio device.
#include "platform/audio/Clip.h"
#include "platform/audio/Mixer.h"
#include "platform/services/Device.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

namespace {

// A 16-bit PCM WAV of these samples.
std::string wav(int channels, int rate, const std::vector<std::int16_t>& samples, int bits = 16) {
    // Appends the lowest byte first, as WAV requires: 0x0102 in two bytes becomes 02 01.
    auto le = [](std::string& out, std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    std::string data;
    // Going through the unsigned type keeps the bit pattern of negative samples: -16384 is 0xC000
    // and is written as 00 C0.
    for (std::int16_t s : samples) le(data, static_cast<std::uint16_t>(s), 2);
    std::string out = "RIFF";
    // The RIFF size leaves out its own first 8 bytes: a 44-byte header less 8 is 36, plus the
    // samples.
    le(out, static_cast<std::uint32_t>(36 + data.size()), 4);
    out += "WAVEfmt ";
    le(out, 16, 4);
    le(out, 1, 2);
    le(out, static_cast<std::uint32_t>(channels), 2);
    le(out, static_cast<std::uint32_t>(rate), 4);
    le(out, static_cast<std::uint32_t>(rate * channels * 2), 4);
    le(out, static_cast<std::uint32_t>(channels * 2), 2);
    // Only this field follows the bits argument. The samples, byte rate and frame size stay those
    // of 16-bit sound, which is enough for a file that must be refused.
    le(out, static_cast<std::uint32_t>(bits), 2);
    out += "data";
    le(out, static_cast<std::uint32_t>(data.size()), 4);
    return out + data;
}

audio::Clip constantClip(float value, std::size_t samples) {
    audio::Clip c;
    c.samples.assign(samples, value);
    return c;
}

}  // namespace

using audio::Clip;

TEST(ClipBank, HoldsEveryClipTheGamePlaysWithSoundInIt) {
    const audio::ClipBank bank = audio::gameClips();
    namespace c = services::clips;
    for (const char* name : {c::kImpressive, c::kPerfect, c::kGodlike, c::kJump, c::kLand, c::kDeath, c::kFinish,
                             c::kCaseTick, c::kWheelTick}) {
        auto it = bank.find(name);
        ASSERT_NE(it, bank.end()) << name;
        const Clip& clip = it->second;
        EXPECT_GT(clip.seconds(), 0.01) << name;
        EXPECT_LT(clip.seconds(), 3.0) << name;
        float peak = 0.0f;
        for (float s : clip.samples) peak = std::max(peak, std::abs(s));
        EXPECT_GT(peak, 0.05f) << name << " is silent";
        EXPECT_LE(peak, 1.0f) << name << " clips";
        const bool announcer = std::string(name) == c::kImpressive || std::string(name) == c::kPerfect ||
                               std::string(name) == c::kGodlike;
        EXPECT_EQ(clip.announcer, announcer) << name;
    }
}

TEST(WavClip, ReadsPcmAtAnyRateAndRefusesWhatItCannotPlay) {
    // Stereo frames average to mono; 22050 Hz doubles in length at 44100 Hz.
    const Clip stereo = audio::clipFromWav(wav(2, 44100, {16384, 0, -16384, -16384}));
    ASSERT_EQ(stereo.samples.size(), 2u);
    // 16384 of 32768 is 0.5, and averaged with the silent right channel it gives 0.25. The second
    // frame has -0.5 on both sides and stays -0.5.
    EXPECT_NEAR(stereo.samples[0], 0.25f, 1e-4f);
    EXPECT_NEAR(stereo.samples[1], -0.5f, 1e-4f);
    const Clip slow = audio::clipFromWav(wav(1, 22050, {0, 16384, 16384, 0}));
    EXPECT_EQ(slow.samples.size(), 8u);
    EXPECT_NEAR(slow.samples[1], 0.25f, 1e-3f);  // halfway between 0 and 0.5

    const std::string good = wav(1, 44100, {1000, 2000});
    // In order: nothing at all, a bare tag, a header cut at 30 of its 48 bytes, a wrong magic,
    // 8-bit samples and three channels. An empty clip is the reader's only sign of refusal.
    for (const std::string& bad : {std::string(), std::string("RIFF"), good.substr(0, 30),
                                   std::string("RIFX") + good.substr(4), wav(1, 44100, {1, 2}, 8),
                                   wav(3, 44100, {1, 2, 3})}) {
        EXPECT_TRUE(audio::clipFromWav(bad).samples.empty()) << bad.size() << " bytes";
    }
}

TEST(Mixer, OverlappingVoicesAddUpAndEndByThemselves) {
    audio::ClipBank bank;
    bank["long"] = constantClip(0.25f, 100);
    bank["short"] = constantClip(0.5f, 10);
    audio::Mixer mixer(std::move(bank));
    // An unknown name is refused and leaves no voice behind, as the list of playing clips below
    // confirms.
    EXPECT_FALSE(mixer.start("missing", "src"));
    ASSERT_TRUE(mixer.start("long", "src"));
    ASSERT_TRUE(mixer.start("short", "src"));
    EXPECT_EQ(mixer.playing(), (std::vector<std::string>{"long", "short"}));

    std::vector<float> out(20, 0.0f);
    mixer.mix(out.data(), 20);
    // The voices are summed first, 0.25 + 0.5 = 0.75, and the mixer's gain of 0.8 is applied to
    // the sum.
    EXPECT_NEAR(out[0], 0.8f * 0.75f, 1e-5f);   // both at once
    EXPECT_NEAR(out[15], 0.8f * 0.25f, 1e-5f);  // the short one has ended
    EXPECT_EQ(mixer.playing(), (std::vector<std::string>{"long"}));
    std::vector<float> rest(200, 0.0f);
    mixer.mix(rest.data(), 200);
    EXPECT_TRUE(mixer.playing().empty());
    // The long clip had 80 of its 100 samples left after the first call, so position 150 lies past
    // its end.
    EXPECT_EQ(rest[150], 0.0f);
    // The clock counts every sample mixed, silence included: 20 + 200.
    EXPECT_EQ(mixer.clock(), 220);

    // Loud overlaps are limited, not wrapped.
    audio::ClipBank loud;
    loud["x"] = constantClip(1.0f, 4);
    audio::Mixer m2(std::move(loud));
    for (int i = 0; i < 3; ++i) m2.start("x", "src");
    std::vector<float> o(4, 0.0f);
    m2.mix(o.data(), 4);
    // Three voices of 1.0 at gain 0.8 would reach 2.4; the output is held at 1.0.
    EXPECT_EQ(o[0], 1.0f);
}

// The sliders' gains: master scales every voice, effects or announcer each
// voice by its clip's kind, a change reaches the voices already playing, and
// stored nonsense is clamped or taken as full.
TEST(Mixer, VolumesScaleEachVoiceByItsKindAndApplyToVoicesPlaying) {
    audio::ClipBank bank;
    bank["effect"] = constantClip(0.5f, 40);
    bank["word"] = constantClip(0.5f, 40);
    bank["word"].announcer = true;
    audio::Mixer mixer(std::move(bank));
    mixer.setVolumes({0.5f, 1.0f, 0.25f});
    ASSERT_TRUE(mixer.start("effect", "src"));
    std::vector<float> out(10, 0.0f);
    mixer.mix(out.data(), 10);
    EXPECT_NEAR(out[0], 0.8f * 0.5f * 1.0f * 0.5f, 1e-6f);
    ASSERT_TRUE(mixer.start("word", "src"));
    std::fill(out.begin(), out.end(), 0.0f);
    mixer.mix(out.data(), 10);
    EXPECT_NEAR(out[0], 0.8f * 0.5f * (1.0f + 0.25f) * 0.5f, 1e-6f);  // both, each at its own gain

    mixer.setVolumes({1.0f, 0.0f, 1.0f});  // the effects slider pulled down mid-clip
    std::fill(out.begin(), out.end(), 0.0f);
    mixer.mix(out.data(), 10);
    EXPECT_NEAR(out[0], 0.8f * 0.5f, 1e-6f);  // only the announcer's word is left

    mixer.setVolumes({2.0f, -1.0f, std::nanf("")});
    EXPECT_EQ(mixer.volumes().master, 1.0f);
    EXPECT_EQ(mixer.volumes().effects, 0.0f);
    EXPECT_EQ(mixer.volumes().announcer, 1.0f);
}
