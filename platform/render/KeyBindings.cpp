#include "platform/render/KeyBindings.h"

#include <SDL_keyboard.h>

namespace render {

// The map screens' control names (scenes/HudLayout.cpp), with the keys the
// game starts with (run/controls/KeyActions.cpp keeps the player's own).
// Only active controls are found, so the hidden scheme's keys do nothing.
std::vector<KeyBinding> defaultKeyBindings() {
    return {
        {SDL_SCANCODE_A, "leftStrafe"},          {SDL_SCANCODE_LEFT, "leftStrafe"},
        {SDL_SCANCODE_D, "rightStrafe"},         {SDL_SCANCODE_RIGHT, "rightStrafe"},
        {SDL_SCANCODE_SPACE, "jumpButton"},      {SDL_SCANCODE_R, "restartButton"},
        {SDL_SCANCODE_R, "finishRestartButton"}, {SDL_SCANCODE_RETURN, "respButton"},
        {SDL_SCANCODE_N, "nextButton"},          {SDL_SCANCODE_L, "recordsButton"},
        {SDL_SCANCODE_M, "exitButton"},          {SDL_SCANCODE_M, "finishExitButton"},
        {SDL_SCANCODE_V, "changeModeButton"},
        // The viewer screen: watch another player, first person or orbit.
        {SDL_SCANCODE_N, "viewNextButton"},      {SDL_SCANCODE_TAB, "viewNextButton"},
        {SDL_SCANCODE_V, "viewChangeViewButton"},
    };
}

std::vector<KeyBinding> keyBindingsFromNames(const std::vector<NamedKeyBinding>& named) {
    std::vector<KeyBinding> out;
    for (const NamedKeyBinding& b : named) {
        const SDL_Scancode key = SDL_GetScancodeFromName(b.key.c_str());
        if (key != SDL_SCANCODE_UNKNOWN) out.push_back({key, b.control});
    }
    return out;
}

}  // namespace render
