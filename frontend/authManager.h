// Kept name: see docs/NAMES.md.
// The sign-in scene "auth": sets the frame rate and window behaviour,
// activates the game-services provider, shows one of its phrases while it
// waits, signs in when the player uses the provider ("useGPGS" 1), and loads
// the menu two seconds after the sign-in answered (at once counted from the
// start when the provider is off).
#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/ui/Graphic.h"

#include <string>
#include <vector>

class authManager : public engine::Component {
public:
    static constexpr double kMenuDelaySeconds = 2.0;
    static constexpr int kTargetFrameRate = 60;

    bool haveAuth = false;
    std::vector<std::string> phrases;  // scene data
    engine::Ref<ui::Text> _phrase;

    void awake() override;
    void start() override;

private:
    void startWait();
    engine::Routine waitThenMenu();
};
