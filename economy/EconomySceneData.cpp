#include "economy/EconomySceneData.h"

#include <array>
#include <utility>

namespace economy {

const std::vector<std::string>& WSprites::list(Rarity r) const {
    switch (r) {
        case Rarity::Points: return pointsW;
        case Rarity::Blue: return blueW;
        case Rarity::Purple: return purpleW;
        case Rarity::Pink: return pinkW;
        case Rarity::Red: break;
    }
    return redW;
}

const std::array<WSprites, core::kCaseKindCount>& defaultWSprites() {
    static const std::array<WSprites, core::kCaseKindCount> sprites = {{
        // 0 knife case
        {{"points5", "points10", "points20"},
         {"knife_whitecamo", "knife_spacedust", "knife_fashion"},
         {"knife_jade", "knife_chrome", "knife_danger"},
         {"knife_gold", "knife_sauce"},
         {"knife_rainbowtile", "knife_artifact"}},
        // 1 elite case
        {{"points10", "points35", "points50"},
         {"bayonet_default", "butterfly_default", "karambit_default"},
         {"bayonet_frozen", "butterfly_fuchsia", "knife_artifact"},
         {"bayonet_hardened", "butterfly_crimson"},
         {"karambit_venom", "karambit_extra"}},
        // 2 gloves case
        {{"points10", "points35", "points50"},
         {"gloves_rusty", "gloves_latex", "gloves_leather"},
         {"gloves_deepocean", "gloves_tiger", "gloves_pinky"},
         {"gloves_colorful", "gloves_fireball"},
         {"gloves_quorinschoice", "gloves_bandit"}},
        // 3 firearms case
        {{"points10", "points35", "points50"},
         {"glock18_default", "usp_default", "ak47_default", "m4a1_default"},
         {"glock18_silver", "m4a1_bronze", "awp_default"},
         {"usp_elite", "ak47_mythic"},
         {"awp_mlg"}},
    }};
    return sprites;
}

const std::vector<ClassCosts>& defaultClassCostValues() {
    // Positions are item id - 1. Weapons are looked up in every entry in
    // order, gloves only in entry 2, so each weapon position is listed in
    // entry 0, 1 or 3 and the gloves have entry 2 to themselves. The
    // starting items (position 0) are worth nothing; knife_artifact
    // (position 10) drops from two cases and is priced as the knife case's
    // red item.
    static const std::vector<ClassCosts> table = {
        {"knives", {"0", "1,2,3", "4,5,6", "7,8", "9,10"}, {"0", "30", "60", "150", "400"}},
        {"elite", {"11,14,17", "12,15", "13,16", "18,19"}, {"90", "180", "450", "1200"}},
        {"gloves", {"0", "1,2,4", "3,5,6", "8,9", "7,10"}, {"0", "60", "120", "300", "800"}},
        {"firearms", {"20,22,24,26", "21,27,28", "23,25", "29"}, {"150", "300", "750", "2000"}},
    };
    return table;
}

std::vector<std::string> weaponPictures() {
    std::vector<std::string> pictures;
    for (const auto& item : core::weaponItems())
        pictures.emplace_back(item.name.empty() ? std::string("knife_default") : std::string(item.name));
    return pictures;
}

std::vector<std::string> glovePictures() {
    std::vector<std::string> pictures;
    for (const auto& item : core::gloveItems())
        pictures.emplace_back(item.name.empty() ? std::string("gloves_default") : std::string(item.name));
    return pictures;
}

namespace {

// Model names and skin names as they read on screen.
constexpr std::array<std::pair<std::string_view, std::string_view>, 10> kModelTitles = {{
    {"knife", "Knife"},
    {"bayonet", "Bayonet"},
    {"butterfly", "Butterfly knife"},
    {"karambit", "Karambit"},
    {"glock18", "Glock-18"},
    {"usp", "USP"},
    {"ak47", "AK-47"},
    {"m4a1", "M4A1"},
    {"awp", "AWP"},
    {"gloves", "Gloves"},
}};
constexpr std::array<std::pair<std::string_view, std::string_view>, 32> kSkinTitles = {{
    {"whitecamo", "White Camo"},
    {"spacedust", "Space Dust"},
    {"fashion", "Fashion"},
    {"jade", "Jade"},
    {"chrome", "Chrome"},
    {"danger", "Danger"},
    {"gold", "Gold"},
    {"sauce", "Sauce"},
    {"rainbowtile", "Rainbow Tile"},
    {"artifact", "Artifact"},
    {"frozen", "Frozen"},
    {"hardened", "Hardened"},
    {"fuchsia", "Fuchsia"},
    {"crimson", "Crimson"},
    {"venom", "Venom"},
    {"extra", "Extra"},
    {"silver", "Silver"},
    {"elite", "Elite"},
    {"mythic", "Mythic"},
    {"bronze", "Bronze"},
    {"mlg", "MLG"},
    {"rusty", "Rusty"},
    {"latex", "Latex"},
    {"deepocean", "Deep Ocean"},
    {"leather", "Leather"},
    {"tiger", "Tiger"},
    {"pinky", "Pinky"},
    {"quorinschoice", "Quorin's Choice"},
    {"fireball", "Fireball"},
    {"colorful", "Colorful"},
    {"bandit", "Bandit"},
    {"default", ""},
}};

template <std::size_t N>
std::string_view lookUp(const std::array<std::pair<std::string_view, std::string_view>, N>& table,
                        std::string_view key, bool& found) {
    for (const auto& [k, v] : table)
        if (k == key) {
            found = true;
            return v;
        }
    found = false;
    return key;
}

}  // namespace

std::string itemTitle(std::string_view pictureName) {
    for (const auto& prize : core::pointsPrizes())
        if (prize.name == pictureName) return bpText(prize.bp);
    const std::size_t cut = pictureName.find('_');
    if (cut == std::string_view::npos) return std::string(pictureName);
    bool modelKnown = false, skinKnown = false;
    const std::string_view model = lookUp(kModelTitles, pictureName.substr(0, cut), modelKnown);
    const std::string_view skin = lookUp(kSkinTitles, pictureName.substr(cut + 1), skinKnown);
    if (!modelKnown || !skinKnown) return std::string(pictureName);
    if (skin.empty()) return std::string(model);
    return std::string(model) + " | " + std::string(skin);
}

std::string casePicture(int caseKind) {
    const core::CaseKindInfo* kind = core::findCaseKind(caseKind);
    return kind ? "case_" + std::string(kind->name) : std::string();
}

}  // namespace economy
