/*
 * Chooses how the hands and the held item look from inventory ids. The two colour functions look
 * an id up in the item catalogue and match the last word of its picture name against a fixed
 * table, using a default colour when nothing matches. heldModel separately maps a weapon family
 * number to a model shape.
 */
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

// The colour a word of a picture name stands for.
constexpr std::array<std::pair<std::string_view, Colour>, 31> kWords = {{
    {"whitecamo", {0.90f, 0.91f, 0.88f}}, {"spacedust", {0.36f, 0.22f, 0.62f}},
    {"fashion", {0.93f, 0.45f, 0.70f}},   {"jade", {0.20f, 0.66f, 0.45f}},
    {"chrome", {0.92f, 0.94f, 0.98f}},    {"danger", {0.86f, 0.12f, 0.10f}},
    {"gold", {0.95f, 0.76f, 0.20f}},      {"sauce", {0.88f, 0.38f, 0.12f}},
    {"rainbowtile", {0.25f, 0.80f, 0.90f}}, {"artifact", {0.62f, 0.45f, 0.25f}},
    {"frozen", {0.66f, 0.86f, 0.98f}},    {"hardened", {0.25f, 0.38f, 0.68f}},
    {"fuchsia", {0.90f, 0.20f, 0.70f}},   {"crimson", {0.70f, 0.06f, 0.16f}},
    {"venom", {0.45f, 0.85f, 0.15f}},     {"extra", {0.98f, 0.88f, 0.25f}},
    {"silver", {0.80f, 0.82f, 0.86f}},    {"elite", {0.15f, 0.20f, 0.50f}},
    {"mythic", {0.55f, 0.20f, 0.80f}},    {"bronze", {0.72f, 0.46f, 0.22f}},
    {"mlg", {0.60f, 0.95f, 0.20f}},       {"rusty", {0.55f, 0.28f, 0.14f}},
    {"latex", {0.85f, 0.92f, 0.98f}},     {"deepocean", {0.06f, 0.22f, 0.52f}},
    {"leather", {0.45f, 0.30f, 0.18f}},   {"tiger", {0.96f, 0.55f, 0.10f}},
    {"pinky", {0.98f, 0.62f, 0.78f}},     {"quorinschoice", {0.10f, 0.62f, 0.60f}},
    {"fireball", {0.95f, 0.30f, 0.08f}},  {"colorful", {0.95f, 0.85f, 0.15f}},
    {"bandit", {0.12f, 0.10f, 0.10f}},
}};

// The colour of a picture name's last word ("karambit_venom" -> venom);
// `fallback` for the starting items and the "_default" skins.
Colour colourOf(const core::ItemInfo* item, Colour fallback) {
    // An id missing from the catalogue arrives here as null and gets the fallback.
    if (!item || item->name.empty()) return fallback;
    const std::size_t cut = item->name.rfind('_');
    // A name without an underscore is looked up whole. One that ends in an underscore gives an
    // empty word, which matches no entry.
    const std::string_view word = cut == std::string_view::npos ? item->name : item->name.substr(cut + 1);
    // The match is exact and case-sensitive, so a new skin word needs its own entry in kWords or
    // it shows the fallback.
    for (const auto& [name, colour] : kWords)
        if (name == word) return colour;
    return fallback;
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
