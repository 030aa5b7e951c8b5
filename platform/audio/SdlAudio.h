// The game's sound on SDL audio: services::Audio backed by the Mixer and the
// game's clip bank. It honours the sound switches on every play: nothing
// plays while sound is off, and the announcer's clips also need the sound
// zones' switch. Headless programs never open it (the log stand-in stays),
// so they are silent.
//
//   audio::SoundSwitches s{[] { return soundOn(); }, [] { return zonesOn(); }};
//   if (auto a = audio::SdlAudio::open(s)) services::setAudio(std::move(a));
#pragma once

#include "platform/audio/Mixer.h"
#include "platform/services/Device.h"

#include <functional>
#include <memory>

namespace audio {

struct SoundSwitches {
    std::function<bool()> sound;         // the settings' "Sound"
    std::function<bool()> zoneSounds;    // the sound zones' announcer
    std::function<Volumes()> volumes;    // the settings' sliders; none: full volume
};

class SdlAudio : public services::Audio {
public:
    // Opens the default output device; nullptr (and a log line) when there
    // is none. SDL_AUDIODRIVER picks the driver ("dummy" in tests).
    static std::unique_ptr<SdlAudio> open(SoundSwitches switches);
    ~SdlAudio() override;
    SdlAudio(const SdlAudio&) = delete;
    SdlAudio& operator=(const SdlAudio&) = delete;

    void play(const std::string& clip, const std::string& source) override;

    // What the mixer has started and what still plays (copies, taken under
    // the device's lock).
    std::vector<Mixer::Start> started() const;
    std::vector<std::string> playing() const;
    // Samples the device has pulled so far.
    std::int64_t mixedSamples() const;

private:
    SdlAudio(SoundSwitches switches, unsigned device);
    static void fill(void* self, unsigned char* stream, int bytes);

    SoundSwitches switches_;
    unsigned device_ = 0;
    Mixer mixer_;
};

}  // namespace audio
