// The items of the economy: weapon skins (knives and firearms, ids 1..30)
// and glove skins (ids 1..11), the BP prizes a case reel can pay, and the
// four case kinds. Fixed data compiled into the game; the item id is what
// the inventories store, cloud save copies and other players see, the item
// name is the name of the item's picture in a case reel. Pictures, rarity
// lists and sell prices are menu scene data (economy/EconomySceneData.h).
#pragma once

#include <optional>
#include <string_view>
#include <vector>

namespace core {

inline constexpr int kEmptySlotId = 0;     // an empty inventory slot
inline constexpr int kStartingItemId = 1;  // the default knife / gloves: no name, never dropped
inline constexpr int kWeaponItemCount = 30;
inline constexpr int kGloveItemCount = 11;
inline constexpr int kCaseKindCount = 4;

enum class Inventory { Weapon = 0, Gloves = 1 };

// Case kind numbers are fixed: they index the case panel's slots, the reel's
// rarity lists and the counters.
enum class CaseKind { Knife = 0, Elite = 1, Gloves = 2, Firearms = 3 };

// Bits of the case kinds that drop or pay something.
inline constexpr unsigned caseBit(CaseKind k) { return 1u << static_cast<unsigned>(k); }
inline constexpr unsigned kAllCases = 0xFu;

struct ItemInfo {
    int id;
    std::string_view name;    // picture name in the reel; empty for the starting item
    std::string_view family;  // model family ("knife", "karambit", "AK-47 rifle", ...)
    unsigned droppedBy;       // case bits
};

struct PointsPrize {
    std::string_view name;  // "points5" ...
    int bp;
    unsigned paidBy;  // case bits
};

struct CaseKindInfo {
    CaseKind kind;
    std::string_view name;       // catalogue name: "knife", "elite", "gloves", "firearms"
    std::string_view labelWord;  // shop event labels: "Knife", "Elite", "Gloves", "Firearms"
    Inventory dropsInto;
};

const std::vector<ItemInfo>& weaponItems();  // ids 1..30 in order
const std::vector<ItemInfo>& gloveItems();   // ids 1..11 in order
const std::vector<PointsPrize>& pointsPrizes();
const std::vector<CaseKindInfo>& caseKinds();  // in case kind order

// nullptr outside the inventory's id range.
const ItemInfo* findItem(Inventory inventory, int id);
const CaseKindInfo* findCaseKind(int number);  // nullptr outside 0..3
// By catalogue name, label word or number text ("knife", "Knife", "0").
std::optional<int> caseKindNumber(std::string_view nameOrNumber);

// What a reel cell named `name` gives in a case of kind `caseKind`: BP, or
// an item of the case kind's inventory, or nothing for a name that kind does
// not list (for example "points20" outside the knife case).
struct Drop {
    int bp = 0;
    int itemId = 0;  // 0: no item
    Inventory inventory = Inventory::Weapon;
    bool empty() const { return bp == 0 && itemId == 0; }
};
Drop dropFor(int caseKind, std::string_view name);

}  // namespace core
