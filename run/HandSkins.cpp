#include "run/HandSkins.h"

#include "core/ItemCatalogue.h"

#include <array>
#include <string_view>
#include <utility>

namespace run {

namespace {

// Red, green and blue from 0 to 1; the public functions add an alpha of 1.
struct Colour {
    float r, g, b;
};

constexpr Colour kSteel{0.78f, 0.80f, 0.84f};
constexpr Colour kGunmetal{0.22f, 0.23f, 0.25f};
constexpr Colour kDarkGlove{0.18f, 0.18f, 0.20f};

using Pattern = render::HandsLook::Pattern;

// What a word of a picture name stands for: the main colour, the second
// colour and how it lies on the first (the same look as the item's picture).
struct SkinWord {
    std::string_view word;
    Colour main;
    Colour accent;
    Pattern pattern;
};

constexpr std::array<SkinWord, 31> kWords = {{
    {"whitecamo", {0.90f, 0.91f, 0.88f}, {0.55f, 0.57f, 0.55f}, Pattern::Spots},
    {"spacedust", {0.36f, 0.22f, 0.62f}, {1.0f, 1.0f, 1.0f}, Pattern::Spots},
    {"fashion", {0.93f, 0.45f, 0.70f}, {0.10f, 0.10f, 0.10f}, Pattern::Stripes},
    {"jade", {0.20f, 0.66f, 0.45f}, {0.56f, 0.89f, 0.72f}, Pattern::Stripes},
    {"chrome", {0.92f, 0.94f, 0.98f}, {1.0f, 1.0f, 1.0f}, Pattern::Shine},
    {"danger", {0.86f, 0.12f, 0.10f}, {0.07f, 0.07f, 0.07f}, Pattern::Stripes},
    {"gold", {0.95f, 0.76f, 0.20f}, {1.0f, 0.95f, 0.66f}, Pattern::Shine},
    {"sauce", {0.88f, 0.38f, 0.12f}, {0.76f, 0.12f, 0.05f}, Pattern::Spots},
    {"rainbowtile", {0.25f, 0.80f, 0.90f}, {0.95f, 0.25f, 0.75f}, Pattern::Tiles},
    {"artifact", {0.62f, 0.45f, 0.25f}, {0.18f, 0.50f, 0.44f}, Pattern::Tiles},
    {"frozen", {0.66f, 0.86f, 0.98f}, {1.0f, 1.0f, 1.0f}, Pattern::Spots},
    {"hardened", {0.25f, 0.38f, 0.68f}, {0.85f, 0.66f, 0.16f}, Pattern::Spots},
    {"fuchsia", {0.90f, 0.20f, 0.70f}, {1.0f, 0.55f, 0.88f}, Pattern::Shine},
    {"crimson", {0.70f, 0.06f, 0.16f}, {0.10f, 0.0f, 0.02f}, Pattern::Stripes},
    {"venom", {0.45f, 0.85f, 0.15f}, {0.08f, 0.10f, 0.06f}, Pattern::Stripes},
    {"extra", {0.98f, 0.88f, 0.25f}, {0.11f, 0.11f, 0.11f}, Pattern::Stripes},
    {"silver", {0.80f, 0.82f, 0.86f}, {0.97f, 0.98f, 1.0f}, Pattern::Shine},
    {"elite", {0.15f, 0.20f, 0.50f}, {0.91f, 0.75f, 0.29f}, Pattern::Stripes},
    {"mythic", {0.55f, 0.20f, 0.80f}, {1.0f, 0.90f, 1.0f}, Pattern::Spots},
    {"bronze", {0.72f, 0.46f, 0.22f}, {0.42f, 0.23f, 0.07f}, Pattern::Tiles},
    {"mlg", {0.60f, 0.95f, 0.20f}, {1.0f, 0.17f, 0.84f}, Pattern::Tiles},
    {"rusty", {0.55f, 0.28f, 0.14f}, {0.85f, 0.55f, 0.27f}, Pattern::Spots},
    {"latex", {0.85f, 0.92f, 0.98f}, {1.0f, 1.0f, 1.0f}, Pattern::Shine},
    {"deepocean", {0.06f, 0.22f, 0.52f}, {0.25f, 0.63f, 0.91f}, Pattern::Stripes},
    {"leather", {0.45f, 0.30f, 0.18f}, {0.91f, 0.82f, 0.63f}, Pattern::Stripes},
    {"tiger", {0.96f, 0.55f, 0.10f}, {0.08f, 0.06f, 0.04f}, Pattern::Stripes},
    {"pinky", {0.98f, 0.62f, 0.78f}, {1.0f, 1.0f, 1.0f}, Pattern::Spots},
    {"quorinschoice", {0.10f, 0.62f, 0.60f}, {0.96f, 0.83f, 0.37f}, Pattern::Tiles},
    {"fireball", {0.95f, 0.30f, 0.08f}, {1.0f, 0.88f, 0.29f}, Pattern::Stripes},
    {"colorful", {0.95f, 0.85f, 0.15f}, {0.0f, 0.48f, 1.0f}, Pattern::Tiles},
    {"bandit", {0.12f, 0.10f, 0.10f}, {0.78f, 0.12f, 0.12f}, Pattern::Spots},
}};

// The entry of a picture name's last word ("karambit_venom" -> venom);
// nullptr for the starting items and the "_default" skins.
const SkinWord* wordOf(const core::ItemInfo* item) {
    if (!item || item->name.empty()) return nullptr;
    const std::size_t cut = item->name.rfind('_');
    const std::string_view word = cut == std::string_view::npos ? item->name : item->name.substr(cut + 1);
    for (const SkinWord& w : kWords)
        if (w.word == word) return &w;
    return nullptr;
}

Colour colourOf(const core::ItemInfo* item, Colour fallback) {
    const SkinWord* w = wordOf(item);
    return w ? w->main : fallback;
}

glm::vec4 rgba(Colour c) {
    return {c.r, c.g, c.b, 1.0f};
}

}  // namespace

glm::vec4 weaponSkinColour(int weaponId) {
    const core::ItemInfo* item = core::findItem(core::Inventory::Weapon, weaponId);
    // Knives are bare steel by default, firearms gunmetal.
    const bool firearm = item && item->id > 20;
    // An unknown id counts as a knife here: item is null, firearm is false and the result is
    // steel. Id 20 also falls back to steel, id 21 to gunmetal.
    const Colour c = colourOf(item, firearm ? kGunmetal : kSteel);
    return {c.r, c.g, c.b, 1.0f};
}

glm::vec4 gloveSkinColour(int glovesId) {
    const Colour c = colourOf(core::findItem(core::Inventory::Gloves, glovesId), kDarkGlove);
    return {c.r, c.g, c.b, 1.0f};
}

void dressHands(render::HandsLook& look, int weaponId, int glovesId) {
    look.weapon = weaponSkinColour(weaponId);
    look.glove = gloveSkinColour(glovesId);
    const SkinWord* weapon = wordOf(core::findItem(core::Inventory::Weapon, weaponId));
    const SkinWord* glove = wordOf(core::findItem(core::Inventory::Gloves, glovesId));
    look.weaponPattern = weapon ? weapon->pattern : Pattern::Plain;
    look.weaponAccent = weapon ? rgba(weapon->accent) : look.weapon;
    look.glovePattern = glove ? glove->pattern : Pattern::Plain;
    look.gloveAccent = glove ? rgba(glove->accent) : look.glove;
}

// The checks run upwards, so each limit is the first family of the next group: 3 is a knife, 4 a
// pistol, 6 a rifle. Everything from 8 up is a sniper, so a new family added at the end needs its
// own check.
render::HandsLook::Held heldModel(int family) {
    using Held = render::HandsLook::Held;
    if (family < 0) return Held::Nothing;
    if (family < 4) return Held::Knife;   // knife, bayonet, butterfly, karambit
    if (family < 6) return Held::Pistol;  // Glock-18, USP
    if (family < 8) return Held::Rifle;   // AK-47, M4A1
    return Held::Sniper;                  // AWP
}

}  // namespace run
