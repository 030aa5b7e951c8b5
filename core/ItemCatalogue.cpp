/*
 * Holds the fixed tables of items, BP prizes and case kinds, and answers lookups on them. A case
 * result takes the path text or number, caseKindNumber, dropFor: the kind supplies a bit and an
 * inventory, and the bit is tested against the mask of the prize or item with the given name.
 * findItem and findCaseKind index straight into their tables, so row order is part of the data.
 * Each table is built on its first use and then shared by reference.
 */
#include "core/ItemCatalogue.h"

#include <charconv>

namespace core {

namespace {

// One bit per kind (1, 2, 4, 8), so an entry shared by several kinds joins them with |.
constexpr unsigned kKnife = caseBit(CaseKind::Knife);
constexpr unsigned kElite = caseBit(CaseKind::Elite);
constexpr unsigned kGlovesCase = caseBit(CaseKind::Gloves);
constexpr unsigned kFirearms = caseBit(CaseKind::Firearms);

}  // namespace

// Row n holds id n + 1, which findItem relies on; a row inserted or moved would make stored ids
// point to other skins. The starting item has mask 0, so no case drops it.
const std::vector<ItemInfo>& weaponItems() {
    static const std::vector<ItemInfo> items = {
        {1, "", "knife", 0},
        {2, "knife_whitecamo", "knife", kKnife},
        {3, "knife_spacedust", "knife", kKnife},
        {4, "knife_fashion", "knife", kKnife},
        {5, "knife_jade", "knife", kKnife},
        {6, "knife_chrome", "knife", kKnife},
        {7, "knife_danger", "knife", kKnife},
        {8, "knife_gold", "knife", kKnife},
        {9, "knife_sauce", "knife", kKnife},
        {10, "knife_rainbowtile", "knife", kKnife},
        {11, "knife_artifact", "knife", kKnife | kElite},
        {12, "bayonet_default", "bayonet", kElite},
        {13, "bayonet_frozen", "bayonet", kElite},
        {14, "bayonet_hardened", "bayonet", kElite},
        {15, "butterfly_default", "butterfly knife", kElite},
        {16, "butterfly_fuchsia", "butterfly knife", kElite},
        {17, "butterfly_crimson", "butterfly knife", kElite},
        {18, "karambit_default", "karambit", kElite},
        {19, "karambit_venom", "karambit", kElite},
        {20, "karambit_extra", "karambit", kElite},
        {21, "glock18_default", "Glock-18 pistol", kFirearms},
        {22, "glock18_silver", "Glock-18 pistol", kFirearms},
        {23, "usp_default", "USP pistol", kFirearms},
        {24, "usp_elite", "USP pistol", kFirearms},
        {25, "ak47_default", "AK-47 rifle", kFirearms},
        {26, "ak47_mythic", "AK-47 rifle", kFirearms},
        {27, "m4a1_default", "M4A1 rifle", kFirearms},
        {28, "m4a1_bronze", "M4A1 rifle", kFirearms},
        {29, "awp_default", "AWP rifle", kFirearms},
        {30, "awp_mlg", "AWP rifle", kFirearms},
    };
    return items;
}

const std::vector<ItemInfo>& gloveItems() {
    static const std::vector<ItemInfo> items = {
        {1, "", "gloves", 0},
        {2, "gloves_rusty", "gloves", kGlovesCase},
        {3, "gloves_latex", "gloves", kGlovesCase},
        {4, "gloves_deepocean", "gloves", kGlovesCase},
        {5, "gloves_leather", "gloves", kGlovesCase},
        {6, "gloves_tiger", "gloves", kGlovesCase},
        {7, "gloves_pinky", "gloves", kGlovesCase},
        {8, "gloves_quorinschoice", "gloves", kGlovesCase},
        {9, "gloves_fireball", "gloves", kGlovesCase},
        {10, "gloves_colorful", "gloves", kGlovesCase},
        {11, "gloves_bandit", "gloves", kGlovesCase},
    };
    return items;
}

// Masks decide which kinds pay: points35 has 2 | 4 | 8 = 14, so the knife case, bit 1, does not
// pay it.
const std::vector<PointsPrize>& pointsPrizes() {
    static const std::vector<PointsPrize> prizes = {
        {"points5", 5, kKnife},
        {"points10", 10, kAllCases},
        {"points20", 20, kKnife},
        {"points35", 35, kElite | kGlovesCase | kFirearms},
        {"points50", 50, kElite | kGlovesCase | kFirearms},
    };
    return prizes;
}

// Rows must follow the enum values, as findCaseKind uses the number as the index.
const std::vector<CaseKindInfo>& caseKinds() {
    static const std::vector<CaseKindInfo> kinds = {
        {CaseKind::Knife, "knife", "Knife", Inventory::Weapon},
        {CaseKind::Elite, "elite", "Elite", Inventory::Weapon},
        {CaseKind::Gloves, "gloves", "Gloves", Inventory::Gloves},
        {CaseKind::Firearms, "firearms", "Firearms", Inventory::Weapon},
    };
    return kinds;
}

const ItemInfo* findItem(Inventory inventory, int id) {
    const auto& items = inventory == Inventory::Weapon ? weaponItems() : gloveItems();
    // Id 0, the empty slot, ends here as well as ids past the table, such as 12 for gloves.
    if (id < 1 || id > static_cast<int>(items.size())) return nullptr;
    return &items[static_cast<std::size_t>(id - 1)];
}

const CaseKindInfo* findCaseKind(int number) {
    if (number < 0 || number >= kCaseKindCount) return nullptr;
    return &caseKinds()[static_cast<std::size_t>(number)];
}

std::optional<int> caseKindNumber(std::string_view text) {
    for (const auto& k : caseKinds())
        if (text == k.name || text == k.labelWord) return static_cast<int>(k.kind);
    int n = -1;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    // The whole text must be a number in range: "2" gives 2, while "2x", "7" and empty text give
    // nullopt.
    if (ec == std::errc() && end == text.data() + text.size() && findCaseKind(n)) return n;
    return std::nullopt;
}

// Prizes are searched before items, and the first name match decides. "knife_artifact" has mask 1
// | 2, so it gives id 11 in the knife and elite cases, but nothing in the firearms case, whose bit
// is 8.
Drop dropFor(int caseKind, std::string_view name) {
    const CaseKindInfo* kind = findCaseKind(caseKind);
    if (!kind || name.empty()) return {};
    const unsigned bit = caseBit(kind->kind);
    for (const auto& p : pointsPrizes())
        if (p.name == name) return (p.paidBy & bit) ? Drop{p.bp, 0, kind->dropsInto} : Drop{};
    // Only the kind's own inventory is searched, so a knife name in a gloves case finds no row.
    const auto& items = kind->dropsInto == Inventory::Weapon ? weaponItems() : gloveItems();
    for (const auto& item : items)
        if (item.name == name) return (item.droppedBy & bit) ? Drop{0, item.id, kind->dropsInto} : Drop{};
    return {};
}

}  // namespace core
