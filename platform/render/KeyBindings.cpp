#include "platform/render/KeyBindings.h"

namespace render {

// The map screens' control names (scenes/HudLayout.cpp). Only active
// controls are found, so the hidden scheme's keys do nothing.
std::vector<KeyBinding> defaultKeyBindings() {
    return {
        {SDL_SCANCODE_A, "leftStrafe"},     {SDL_SCANCODE_LEFT, "leftStrafe"},
        {SDL_SCANCODE_D, "rightStrafe"},    {SDL_SCANCODE_RIGHT, "rightStrafe"},
        {SDL_SCANCODE_SPACE, "jumpButton"},
        // The viewer screen: watch another player, first person or orbit.
        {SDL_SCANCODE_N, "viewNextButton"}, {SDL_SCANCODE_TAB, "viewNextButton"},
        {SDL_SCANCODE_V, "viewChangeViewButton"},
    };
}

}  // namespace render
