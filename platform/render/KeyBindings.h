// Keys that press on-screen controls: each names the control's object, which
// is pressed and released through the pointer dispatcher at its centre, the
// same way a finger on it would be (so a hidden or covered control is not
// pressed).
#pragma once

#include <SDL_scancode.h>

#include <string>
#include <vector>

namespace render {

struct KeyBinding {
    SDL_Scancode key;
    std::string control;  // object name or path of the widget
};

std::vector<KeyBinding> defaultKeyBindings();

// Bindings from key names (SDL's scancode names) and control names; an
// unknown name is skipped.
struct NamedKeyBinding {
    std::string key;
    std::string control;
};
std::vector<KeyBinding> keyBindingsFromNames(const std::vector<NamedKeyBinding>& named);

}  // namespace render
