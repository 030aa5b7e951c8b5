// How the first-person hands look: what the hand holds and the colours of
// the weapon skin and the gloves. Game code sets it on the "hands" object
// (header only, no GL); the scene gathering (SceneItems.cpp) draws the
// hands with it, and with plain steel and dark gloves where it is missing.
#pragma once

#include "platform/engine/Component.h"

#include <glm/glm.hpp>

namespace render {

class HandsLook : public engine::Component {
public:
    enum class Held { Nothing, Knife, Pistol, Rifle, Sniper };
    // How a skin's second colour lies on its main one: the pattern its name
    // stands for (tiger stripes, camo spots, rainbow tiles, a chrome shine).
    enum class Pattern { Plain, Stripes, Spots, Tiles, Shine };
    Held held = Held::Knife;
    glm::vec4 weapon{0.78f, 0.80f, 0.84f, 1.0f};
    glm::vec4 glove{0.18f, 0.18f, 0.20f, 1.0f};
    Pattern weaponPattern = Pattern::Plain;
    glm::vec4 weaponAccent{1.0f};
    Pattern glovePattern = Pattern::Plain;
    glm::vec4 gloveAccent{1.0f};
};

}  // namespace render
