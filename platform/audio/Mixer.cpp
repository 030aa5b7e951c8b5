#include "platform/audio/Mixer.h"

#include <algorithm>
#include <cmath>

namespace audio {

namespace {
constexpr std::size_t kMaxVoices = 16;   // a flood of ticks drops the oldest
constexpr std::size_t kMaxStartsKept = 256;
constexpr float kMasterVolume = 0.8f;  // headroom for overlapping voices at full volume
}  // namespace

Mixer::Mixer(ClipBank clips) : clips_(std::move(clips)) {}

const Clip* Mixer::find(std::string_view clip) const {
    auto it = clips_.find(clip);
    return it == clips_.end() ? nullptr : &it->second;
}

bool Mixer::start(const std::string& clip, const std::string& source) {
    const Clip* c = find(clip);
    if (!c || c->samples.empty()) return false;
    if (voices_.size() >= kMaxVoices) voices_.erase(voices_.begin());
    // The bank stays unchanged after construction, so this pointer holds as long as the mixer.
    voices_.push_back({c, clip, 0});
    if (started_.size() >= kMaxStartsKept) started_.erase(started_.begin());
    started_.push_back({clip, source, clock_});
    return true;
}

void Mixer::setVolumes(Volumes v) {
    // A hand-edited store may hold anything: out of range clamps, NaN is full.
    const auto unit = [](float x) { return std::isnan(x) ? 1.0f : std::clamp(x, 0.0f, 1.0f); };
    volumes_ = {unit(v.master), unit(v.effects), unit(v.announcer)};
}

void Mixer::mix(float* out, int frames) {
    const auto n = static_cast<std::size_t>(std::max(frames, 0));
    for (Voice& v : voices_) {
        const std::vector<float>& s = v.clip->samples;
        const std::size_t count = std::min(n, s.size() - v.position);
        const float gain =
            kMasterVolume * volumes_.master * (v.clip->announcer ? volumes_.announcer : volumes_.effects);
        for (std::size_t i = 0; i < count; ++i) out[i] += gain * s[v.position + i];
        v.position += count;
    }
    std::erase_if(voices_, [](const Voice& v) { return v.position >= v.clip->samples.size(); });
    for (std::size_t i = 0; i < n; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
    clock_ += static_cast<std::int64_t>(n);
}

std::vector<std::string> Mixer::playing() const {
    std::vector<std::string> names;
    for (const Voice& v : voices_) names.push_back(v.name);
    return names;
}

}  // namespace audio
