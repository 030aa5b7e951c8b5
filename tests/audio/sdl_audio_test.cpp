// The game's sound on SDL's dummy driver inside a real map scene: an
// announcer zone plays its clips in its order, all started together so they
// overlap, and the two sound switches silence them.
#include "platform/audio/SdlAudio.h"
#include "tests/run/SceneFixture.h"

#include "platform/services/AudioSource.h"
#include "run/triggers/soundTrigger.h"

#include <chrono>
#include <cstdlib>
#include <thread>

using namespace scenetest;

namespace {
const engine::vec3 kInsideAnnouncer{-30, 1.1f, 0};
const engine::vec3 kOutside{0, 1.08f, 0};

// The device on the dummy driver, switched by the stored settings the way
// the game window wires it.
audio::SdlAudio* installDeviceAudio() {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    auto device = audio::SdlAudio::open(
        {[] { return prefs::store().getInt("enableSound") == 1; },
         [] { return prefs::store().getInt("enableSoundSp1") == 1; }, nullptr});
    if (!device) return nullptr;
    audio::SdlAudio* raw = device.get();
    services::setAudio(std::move(device));  // the fixture puts the stand-in back
    return raw;
}

std::vector<std::string> names(const std::vector<audio::Mixer::Start>& starts) {
    std::vector<std::string> out;
    for (const auto& s : starts) out.push_back(s.clip);
    return out;
}

std::vector<audio::Mixer::Start> announcerStarts(const audio::SdlAudio& a) {
    std::vector<audio::Mixer::Start> out;
    for (const auto& s : a.started())
        if (s.clip == "impressive" || s.clip == "perfect" || s.clip == "godlike") out.push_back(s);
    return out;
}

void enterAnnouncer(SceneWorld& w) {
    w.bhop().transform().setPosition(kInsideAnnouncer);
    w.frames(3);
    w.bhop().transform().setPosition(kOutside);
    w.frames(1);
}
}  // namespace

TEST(DeviceAudio, AnnouncerClipsStartInOrderTogetherAndPlayOverEachOther) {
    SceneWorld w;
    prefs::store().setInt("enableSound", 1);
    ASSERT_TRUE(w.load());
    auto* zone = w.engine.findObjectOfType<soundTrigger>();
    ASSERT_NE(zone, nullptr);
    zone->isImpressive = zone->isPerfect = zone->isGodlike = true;
    audio::SdlAudio* device = installDeviceAudio();
    ASSERT_NE(device, nullptr) << "SDL's dummy audio driver did not open";
    w.firstTouch();

    enterAnnouncer(w);
    const auto starts = announcerStarts(*device);
    ASSERT_EQ(names(starts), (std::vector<std::string>{"impressive", "perfect", "godlike"}));
    // One mixer instant for all three: none waits for another to end.
    EXPECT_EQ(starts[0].atSample, starts[1].atSample);
    EXPECT_EQ(starts[1].atSample, starts[2].atSample);
    EXPECT_EQ(starts[0].source, zone->audio_source->gameObject().name());
    std::vector<std::string> playing;
    for (const std::string& n : device->playing())
        if (n != "jump" && n.rfind("land", 0) != 0) playing.push_back(n);
    EXPECT_EQ(playing, (std::vector<std::string>{"impressive", "perfect", "godlike"}));

    // The device pulls them through in real time; they all end.
    const std::int64_t begin = device->mixedSamples();
    for (int i = 0; i < 400 && !device->playing().empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_GT(device->mixedSamples(), begin);
    EXPECT_TRUE(device->playing().empty());
}

TEST(DeviceAudio, TheSoundSwitchSilencesEverythingTheZoneSwitchTheAnnouncer) {
    struct Case {
        int sound, zones;
        bool announcer, effects;
    };
    for (const Case c : {Case{0, 1, false, false}, Case{1, 0, false, true}, Case{1, 1, true, true}}) {
        SCOPED_TRACE("enableSound " + std::to_string(c.sound) + ", enableSoundSp1 " + std::to_string(c.zones));
        SceneWorld w;  // the zone reads its own switch as it starts: on
        ASSERT_TRUE(w.load());
        audio::SdlAudio* device = installDeviceAudio();
        ASSERT_NE(device, nullptr);
        prefs::store().setInt("enableSound", c.sound);
        prefs::store().setInt("enableSoundSp1", c.zones);
        w.firstTouch();
        w.frames(120);  // hops on the start block: jump sounds
        enterAnnouncer(w);
        EXPECT_EQ(!announcerStarts(*device).empty(), c.announcer);
        EXPECT_EQ(device->started().size() > announcerStarts(*device).size(), c.effects);
        EXPECT_TRUE(w.engine.findObjectOfType<soundTrigger>()->isPlayed);  // the zone did its part either way
    }
}
