// The economy's menu scene data: which pictures fill each rarity list of
// each case kind (every picture carries a catalogue item name, so every
// cell drops what it shows), the sell-price table, and the pictures of the
// inventory slots. Designers change balance here; `airstrafe economy
// simulate` shows what a change does to the drops.
#pragma once

#include "economy/EconomyRules.h"

#include <array>
#include <string>
#include <vector>

namespace economy {

// The five rarity picture lists of one case kind; picture name = item name.
struct WSprites {
    std::vector<std::string> pointsW;
    std::vector<std::string> blueW;
    std::vector<std::string> purpleW;
    std::vector<std::string> pinkW;
    std::vector<std::string> redW;

    const std::vector<std::string>& list(Rarity r) const;
};

// Indexed by case kind number.
const std::array<WSprites, core::kCaseKindCount>& defaultWSprites();
// Entries: 0 knife-case knives, 1 elite knives, 2 gloves, 3 firearms.
const std::vector<ClassCosts>& defaultClassCostValues();

// Inventory pictures by item id - 1: the item name, or "knife_default" /
// "gloves_default" for the starting items.
std::vector<std::string> weaponPictures();
std::vector<std::string> glovePictures();

// The caption a player reads under a picture: "Karambit | Venom", "50 BP",
// "Gloves"; the picture name itself for a name of no item.
std::string itemTitle(std::string_view pictureName);

// Picture names of the four cases, by case kind number ("case_knife", ...).
std::string casePicture(int caseKind);

}  // namespace economy
