// The sound as it leaves the game: SDL's disk driver writes what the device
// plays to a file, and sox measures in it the finish fanfare and every
// surface's landing, played alone and in a real run, at the stored volumes.
#include "app/StoredSound.h"
#include "platform/audio/SdlAudio.h"
#include "platform/services/Device.h"
#include "tests/common/TempDir.h"
#include "tests/run/SceneFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <regex>
#include <thread>

namespace {

namespace clips = services::clips;

const std::vector<std::string> kPlayed = {clips::kFinish,     clips::kLand,      clips::kLandSnow,
                                          clips::kLandLava,   clips::kLandGrass, clips::kLandSand,
                                          clips::kLandCity,   clips::kLandCave,  clips::kLandToy};

struct Measured {
    double peak = 0.0, rms = 0.0;
};

bool haveSox() { return std::system("command -v sox >/dev/null 2>&1") == 0; }

// sox's "stat" of `count` samples from `first` of a raw mono float file.
Measured measure(const std::string& file, std::int64_t first, std::size_t count) {
    const std::string command = "sox -t f32 -r " + std::to_string(audio::kSampleRate) + " -c 1 '" + file +
                                "' -n trim " + std::to_string(first) + "s " + std::to_string(count) + "s stat 2>&1";
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, p)) out += buffer;
        pclose(p);
    }
    auto field = [&](const char* name) {
        std::smatch m;
        const std::regex line(std::string(name) + R"(:\s*(-?[0-9.]+))");
        return std::regex_search(out, m, line) ? std::stod(m[1]) : -1.0;
    };
    // "Maximum" is the highest sample, "Minimum" the lowest: the peak is the larger swing.
    return {std::max(field("Maximum amplitude"), -field("Minimum amplitude")), field("RMS     amplitude")};
}

double clipPeak(const audio::ClipBank& bank, const std::string& clip) {
    float peak = 0.0f;
    for (float s : bank.at(clip).samples) peak = std::max(peak, std::abs(s));
    return peak;
}

void untilQuiet(const audio::SdlAudio& device) {
    for (int i = 0; i < 300 && !device.playing().empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

// Plays the clips one after another on the disk driver at the stored
// volumes; per clip, what sox measured over its own stretch of the file.
std::map<std::string, Measured> playToDisk(const testutil::TempDir& dir, float master, float effects) {
    const std::string file = dir.file("sound-" + std::to_string(static_cast<int>(master)) + "-" +
                                      std::to_string(static_cast<int>(effects)) + ".raw");
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    prefs::PreferenceStore& store = prefs::installStore(prefs::PreferenceStore::open(""));
    store.setInt(core::keys::kEnableSound, 1);
    store.setFloat(core::keys::kVolumeMaster, master);
    store.setFloat(core::keys::kVolumeEffects, effects);

    std::vector<audio::Mixer::Start> starts;
    {
        auto device = audio::SdlAudio::open(app::storedSoundSwitches());
        if (!device) {
            ADD_FAILURE() << "SDL's disk audio driver did not open";
            return {};
        }
        for (const std::string& clip : kPlayed) {
            device->play(clip, "test");
            untilQuiet(*device);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(60));  // the last buffer reaches the file
        starts = device->started();
    }  // closing the device closes the file
    unsetenv("SDL_DISKAUDIOFILE");
    unsetenv("SDL_AUDIODRIVER");

    const audio::ClipBank bank = audio::gameClips();
    std::map<std::string, Measured> out;
    for (const audio::Mixer::Start& s : starts)
        out[s.clip] = measure(file, s.atSample, bank.at(s.clip).samples.size());
    return out;
}

double decibels(double ratio) { return 20.0 * std::log10(ratio); }


}  // namespace

TEST(DiskAudio, TheFanfareAndEveryLandingAreInTheFileAtTheSetVolume) {
    if (!haveSox()) GTEST_SKIP() << "sox is not installed: the written sound is not measured";
    testutil::TempDir dir;
    const auto full = playToDisk(dir, 100.0f, 100.0f);
    const auto half = playToDisk(dir, 50.0f, 100.0f);
    const auto noEffects = playToDisk(dir, 100.0f, 0.0f);
    prefs::installStore(prefs::PreferenceStore::open(""));

    const audio::ClipBank bank = audio::gameClips();
    for (const std::string& clip : kPlayed) {
        SCOPED_TRACE(clip);
        ASSERT_TRUE(full.count(clip) && half.count(clip) && noEffects.count(clip)) << "not played";
        // At full volume the file holds the clip at the mixer's headroom of 0.8.
        EXPECT_NEAR(full.at(clip).peak, 0.8 * clipPeak(bank, clip), 0.01);
        EXPECT_GT(full.at(clip).rms, 0.01);
        // Half the master volume is 6 dB down, in the peak and the RMS alike.
        EXPECT_NEAR(decibels(half.at(clip).rms / full.at(clip).rms), -6.02, 0.1);
        EXPECT_NEAR(decibels(half.at(clip).peak / full.at(clip).peak), -6.02, 0.1);
        // The effects slider at 0 silences them (the fanfare and the landings are effects).
        EXPECT_LT(noEffects.at(clip).peak, 1e-6);
    }
}

// A run on a snow course as the game window plays it: the player lands on
// the start block and then on the finish; the snow landing and the fanfare
// are in the file, at the half volume the settings stored.
TEST(DiskAudio, ARunsSnowLandingAndFinishFanfareAreInTheFile) {
    if (!haveSox()) GTEST_SKIP() << "sox is not installed: the written sound is not measured";
    testutil::TempDir dir;
    const std::string file = dir.file("run.raw");
    std::vector<audio::Mixer::Start> starts;
    {
        scenetest::SceneWorld w;
        prefs::PreferenceStore& store = prefs::store();
        store.setInt("useButtons", 0);  // the joystick scheme lands without a hop
        store.setInt("useJoystick", 1);
        store.setInt(core::keys::kEnableSound, 1);
        store.setFloat(core::keys::kVolumeMaster, 50.0f);
        ASSERT_TRUE(w.load("bhop_iceberg"));
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
        auto opened = audio::SdlAudio::open(app::storedSoundSwitches());
        unsetenv("SDL_DISKAUDIOFILE");
        unsetenv("SDL_AUDIODRIVER");
        ASSERT_NE(opened, nullptr) << "SDL's disk audio driver did not open";
        audio::SdlAudio& device = *opened;
        services::setAudio(std::move(opened));  // the fixture puts the stand-in back
        w.firstTouch();
        w.bhop().transform().setPosition({0, 2.5f, 0});  // above the start block
        w.frames(40);
        untilQuiet(device);  // the frames run faster than the device plays
        w.bhop().transform().setPosition({0, 2.5f, 60});  // above the finish
        w.frames(40);
        untilQuiet(device);
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        for (const audio::Mixer::Start& s : device.started())
            if (s.source == "playa_local") starts.push_back(s);
    }  // the stand-in is back: the device and its file are closed

    // Landings overlap (two at the start, one with the fanfare on the finish
    // block), so the file is held against the mix of every start the player made.
    const audio::ClipBank bank = audio::gameClips();
    std::vector<std::string> names;
    std::vector<double> mix;
    for (const auto& s : starts) {
        names.push_back(s.clip);
        const std::vector<float>& samples = bank.at(s.clip).samples;
        const auto at = static_cast<std::size_t>(s.atSample);
        if (mix.size() < at + samples.size()) mix.resize(at + samples.size(), 0.0);
        for (std::size_t i = 0; i < samples.size(); ++i) mix[at + i] += 0.8 * 0.5 * samples[i];
    }
    for (const char* clip : {clips::kLandSnow, clips::kFinish})
        EXPECT_NE(std::find(names.begin(), names.end(), clip), names.end())
            << clip << " not played; played: " << testing::PrintToString(names);
    ASSERT_FALSE(mix.empty());
    double peak = 0.0, squares = 0.0;
    for (double v : mix) {
        peak = std::max(peak, std::abs(v));
        squares += v * v;
    }
    const Measured m = measure(file, 0, mix.size());
    EXPECT_NEAR(m.peak, peak, 0.005);
    EXPECT_NEAR(decibels(m.rms / std::sqrt(squares / static_cast<double>(mix.size()))), 0.0, 0.1);
    EXPECT_GT(m.rms, 0.01);
}
