// Stand-ins for the launch scene's `chatOn` and the sign-in scene's
// `authManager` until the game-services work brings them: the launch scene
// loads "auth" on its first frame; the sign-in scene shows a phrase, seeds
// "useGPGS" and loads "menu" two seconds later, without signing in.
// The scene builders attach these where the real components go.
#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"

#include <string>
#include <vector>

namespace ui {
class Text;
}

class launchStandIn : public engine::Component {
public:
    void update() override;

private:
    bool loaded_ = false;
};

class authStandIn : public engine::Component {
public:
    static constexpr double kWaitSeconds = 2.0;

    std::vector<std::string> phrases;
    engine::Ref<ui::Text> _phrase;

    void awake() override;
    void start() override;

private:
    engine::Routine waitThenMenu();
};
