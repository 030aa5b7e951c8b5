// The colours the first-person hands wear for each weapon and glove skin,
// taken from the skin's picture name in the item catalogue ("knife_jade"
// is jade green, "gloves_tiger" orange): the hands are drawn as plain
// shapes, so a skin shows as its main colour.
#pragma once

#include "platform/render/HandsLook.h"

namespace run {

glm::vec4 weaponSkinColour(int weaponId);
glm::vec4 gloveSkinColour(int glovesId);
// Which model the hand holds for a weapon family (PlayerAppearance::familyOf); Nothing for -1.
render::HandsLook::Held heldModel(int family);

}  // namespace run
