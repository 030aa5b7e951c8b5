// The sound as it leaves the game: SDL's disk driver writes what the device
// plays to a file, and sox measures the finish fanfare and every surface's
// landing in it at the volumes the settings' sliders stored.
#include "app/StoredSound.h"
#include "platform/audio/SdlAudio.h"
#include "platform/services/Device.h"
#include "tests/common/TempDir.h"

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
            for (int i = 0; i < 300 && !device->playing().empty(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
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
        float clipPeak = 0.0f;
        for (float s : bank.at(clip).samples) clipPeak = std::max(clipPeak, std::abs(s));
        // At full volume the file holds the clip at the mixer's headroom of 0.8.
        EXPECT_NEAR(full.at(clip).peak, 0.8 * clipPeak, 0.01);
        EXPECT_GT(full.at(clip).rms, 0.01);
        // Half the master volume is 6 dB down, in the peak and the RMS alike.
        EXPECT_NEAR(decibels(half.at(clip).rms / full.at(clip).rms), -6.02, 0.1);
        EXPECT_NEAR(decibels(half.at(clip).peak / full.at(clip).peak), -6.02, 0.1);
        // The effects slider at 0 silences them (the fanfare and the landings are effects).
        EXPECT_LT(noEffects.at(clip).peak, 1e-6);
    }
}
