// The run's screens for whoever plays: a phone player sees the touch
// controls and "Touch to start"; a keyboard, mouse or controller player
// sees neither the touch controls (they stay pressable by the keys, which
// press them through the hit test, and come back at the first touch) nor
// a touch prompt, but a short hint of the keys, and every button of the
// death, pause and finish screens names its key. Replays show no touch
// controls. Escape (the back key) pauses the run, and closes the pause (or
// a leaderboard opened from the finish screen).
// While the finish screen shows, the run's clock and speed at the top give
// way to it (the screen says the time itself, labelled).
#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"

#include <string>
#include <vector>

namespace scenes {
struct PlayerHud;
}

namespace run {

class DesktopHud : public engine::Component {
public:
    void bind(const scenes::PlayerHud& hud);
    void update() override;

    // The start prompt for each kind of player.
    static constexpr char kTouchPrompt[] = "Touch to start";
    static std::string keysPrompt();

private:
    struct Labelled {
        engine::ObjectRef button;
        std::string text;      // the label without a key
        std::string actionId;  // run/controls/KeyActions.h; "back": Escape
    };
    void showTouchControls(bool on);
    void backKey();

    std::vector<engine::ObjectRef> touchControls_;
    std::vector<Labelled> labelled_;
    engine::ObjectRef secondsText_, speedText_;
    int clockState_ = -1;  // the HUD clock: -1 not yet set, 0 hidden, 1 shown
    engine::ObjectRef startText_, pauseScreen_, deadScreen_, finishScreen_, pauseButton_, resumeButton_;
    int shownState_ = -1;  // touch controls: -1 not yet set, 0 hidden, 1 shown
    bool touchLabels_ = true;
    bool labelsSet_ = false;
};

}  // namespace run
