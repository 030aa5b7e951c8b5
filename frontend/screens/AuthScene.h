// The sign-in scene ("auth", build position 1): a title, one of the waiting
// phrases and the sign-in component, which signs in to the game services
// and loads the menu two seconds later.
#pragma once

namespace engine {
class Engine;
}

namespace scenes {

// The texts shown while the sign-in scene waits (one at random).
inline constexpr const char* kAuthPhrases[] = {
    "Turn in the air to gain speed.",
    "Hold one strafe button through the whole turn.",
    "Red kills, green finishes.",
    "Yellow zones remember where you were.",
    "Every valid finish pays Bunny Points.",
    "Surf ramps: slide, don't jump.",
};

void buildAuthScene(engine::Engine& e);

}  // namespace scenes
