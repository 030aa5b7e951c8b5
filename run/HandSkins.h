// How the first-person hands wear each weapon and glove skin, taken from
// the skin's picture name in the item catalogue: "gloves_tiger" is orange
// with black stripes, "knife_rainbowtile" tiled, "knife_chrome" shines, as
// in the item's picture. The hands are drawn as boxes, so a skin shows as
// its main colour with its pattern in the second colour.
#pragma once

#include "platform/render/HandsLook.h"

namespace run {

glm::vec4 weaponSkinColour(int weaponId);
glm::vec4 gloveSkinColour(int glovesId);
// Main colours, second colours and patterns of both skins into `look`.
void dressHands(render::HandsLook& look, int weaponId, int glovesId);
// Which model the hand holds for a weapon family (PlayerAppearance::familyOf); Nothing for -1.
render::HandsLook::Held heldModel(int family);

}  // namespace run
