// Plays clips on top of each other: every start is a new voice, voices end
// by themselves. Plain code with no device, so tests can mix by hand; the
// SDL device calls mix() from its audio thread under its own lock.
#pragma once

#include "platform/audio/Clip.h"

#include <cstdint>
#include <string>
#include <vector>

namespace audio {

// Gains 0..1 from the settings' sliders: master scales everything, effects
// or announcer each clip by its kind.
struct Volumes {
    float master = 1.0f, effects = 1.0f, announcer = 1.0f;
};

class Mixer {
public:
    explicit Mixer(ClipBank clips);

    struct Start {
        std::string clip, source;
        std::int64_t atSample;  // mixer clock when it started
    };

    // Starts a clip; false for a name the bank does not hold.
    bool start(const std::string& clip, const std::string& source);
    // Adds the playing voices into out (mono, frames samples) and advances.
    void mix(float* out, int frames);
    // Applies from the next mix on, to the voices already playing too.
    void setVolumes(Volumes v);
    Volumes volumes() const { return volumes_; }

    const Clip* find(std::string_view clip) const;
    // Names of the voices still playing, oldest first.
    std::vector<std::string> playing() const;
    const std::vector<Start>& started() const { return started_; }
    std::int64_t clock() const { return clock_; }

private:
    struct Voice {
        const Clip* clip;
        std::string name;
        std::size_t position = 0;
    };
    ClipBank clips_;
    std::vector<Voice> voices_;
    std::vector<Start> started_;
    std::int64_t clock_ = 0;
    Volumes volumes_;
};

}  // namespace audio
