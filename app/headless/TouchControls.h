// A finger on the on-screen strafe buttons, for the bot and for scripted
// input. A press puts a touch on the screen (the start gate and swipe look
// see it) and goes to the HUD's button the way the window's touches do,
// through the UI dispatcher, so the button's own listeners call the
// controller's AddTouch, lastTouch and strafe-on handlers. When the scene's
// button has no listeners bound, the same handlers are called directly in
// the order a bound button calls them.
#pragma once

#include "platform/engine/Ref.h"
#include "platform/ui/PointerDispatcher.h"

namespace engine {
class Engine;
}
namespace input {
class ScriptedInput;
}
class BHopController;

namespace headless {

enum class Side { Left = 1, Right = 2 };  // the ids lastTouch takes

class TouchControls {
public:
    TouchControls(engine::Engine& engine, input::ScriptedInput& input);

    // Held buttons are released first when the controller changes.
    void attach(BHopController* controller);

    void press(Side side);
    void release(Side side);
    void releaseAll();
    bool held(Side side) const { return held_[index(side)]; }

    // A tap on any control of the player screen by object name (the dead
    // screen's respawn button, restart): down and up, a click.
    bool tap(const char* controlName);

private:
    static int index(Side s) { return s == Side::Left ? 0 : 1; }

    engine::Engine& engine_;
    input::ScriptedInput& input_;
    ui::PointerDispatcher dispatcher_;
    // A Ref: the player goes with its scene (back to the menu, the next map)
    // while a button may still be held.
    engine::Ref<BHopController> controller_;
    bool held_[2] = {false, false};
    bool viaHud_[2] = {false, false};  // how each held press went in, so its release goes the same way
};

}  // namespace headless
