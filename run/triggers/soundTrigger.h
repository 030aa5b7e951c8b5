// Kept name: see docs/NAMES.md.
// An announcer zone: plays its clips once per run (a restart re-arms it, a
// respawn does not), never in speedruns, only for the local player.
#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"

#include <string>

namespace services {
class AudioSource;
}

class soundTrigger : public engine::Component {
public:
    bool isEnabled = false;
    bool isPlayed = false;
    std::string audio_Impressive = "impressive";
    std::string audio_Perfect = "perfect";
    std::string audio_Godlike = "godlike";
    bool isImpressive = false, isPerfect = false, isGodlike = false;
    engine::Ref<services::AudioSource> audio_source;

    void start() override;
    void onTriggerEnter(engine::GameObject& other) override;
};
