#include "platform/audio/SdlAudio.h"

#include "platform/engine/Log.h"

#include <SDL.h>

#include <cstring>

namespace audio {

namespace {
constexpr Uint16 kDeviceSamples = 1024;  // about 23 ms per callback

// An unset switch counts as off, since calling an empty std::function would throw.
bool on(const std::function<bool()>& f) { return f && f(); }

// SDL's audio subsystem is reference counted: the device holds one count.
struct LockedDevice {
    explicit LockedDevice(unsigned id) : id_(id) { SDL_LockAudioDevice(id_); }
    ~LockedDevice() { SDL_UnlockAudioDevice(id_); }
    unsigned id_;
};
}  // namespace

std::unique_ptr<SdlAudio> SdlAudio::open(SoundSwitches switches) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        engine::log::info(std::string("audio: no sound (") + SDL_GetError() + ")");
        return nullptr;
    }
    std::unique_ptr<SdlAudio> audio(new SdlAudio(std::move(switches), 0));
    SDL_AudioSpec want{};
    want.freq = kSampleRate;
    want.format = AUDIO_F32SYS;
    want.channels = 1;
    want.samples = kDeviceSamples;
    want.callback = &SdlAudio::fill;
    want.userdata = audio.get();
    SDL_AudioSpec got{};
    // The final 0 allows no format changes, so fill() can rely on mono floats.
    const SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &got, 0);  // SDL converts for us
    if (id == 0) {
        engine::log::info(std::string("audio: no output device (") + SDL_GetError() + ")");
        // device_ is still 0, so the destructor will not release the subsystem count and it is
        // done here.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    audio->device_ = id;
    // SDL opens devices paused; callbacks begin only now, once device_ is set.
    SDL_PauseAudioDevice(id, 0);
    engine::log::info(std::string("audio: playing on ") + SDL_GetCurrentAudioDriver());
    return audio;
}

SdlAudio::SdlAudio(SoundSwitches switches, unsigned device)
    : switches_(std::move(switches)), device_(device), mixer_(gameClips()) {}

SdlAudio::~SdlAudio() {
    if (device_ != 0) {
        // Closing ends the callbacks, so it has to happen before mixer_ is destroyed.
        SDL_CloseAudioDevice(device_);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}

void SdlAudio::fill(void* self, unsigned char* stream, int bytes) {
    auto* audio = static_cast<SdlAudio*>(self);
    // mix() adds to what the buffer holds, so it must start out silent.
    std::memset(stream, 0, static_cast<std::size_t>(bytes));
    // SDL holds the device lock around this callback.
    audio->mixer_.mix(reinterpret_cast<float*>(stream), bytes / static_cast<int>(sizeof(float)));
}

void SdlAudio::play(const std::string& clip, const std::string& source) {
    if (!on(switches_.sound)) return;
    const Clip* c = mixer_.find(clip);  // the bank never changes: no lock needed
    if (!c) {
        engine::log::warn("audio: no clip named \"" + clip + "\"");
        return;
    }
    if (c->announcer && !on(switches_.zoneSounds)) return;
    LockedDevice lock(device_);
    if (switches_.volumes) mixer_.setVolumes(switches_.volumes());  // a slider moved since the last clip
    mixer_.start(clip, source);
}

std::vector<Mixer::Start> SdlAudio::started() const {
    LockedDevice lock(device_);
    return mixer_.started();
}

std::vector<std::string> SdlAudio::playing() const {
    LockedDevice lock(device_);
    return mixer_.playing();
}

std::int64_t SdlAudio::mixedSamples() const {
    LockedDevice lock(device_);
    return mixer_.clock();
}

}  // namespace audio
