// The economy's rules as functions over plain records: reel rarity, sell
// prices, the shop's offers, inventory slots, the reel's motion and the
// prize wheel's clock. The components (shopManager, invManager, CaseScript,
// RouletteScript, ...) only wire these to objects, widgets and the store.
#pragma once

#include "core/ItemCatalogue.h"

#include <array>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace economy {

// --- Rarity of a reel cell ---------------------------------------------------
// A cell's class comes from one draw r in 0..999: points up to 700 (so 70.1 %),
// blue up to 850 (15 %), purple up to 930 (8 %), pink up to 980 (5 %), red
// above (1.9 %).
enum class Rarity { Points = 0, Blue = 1, Purple = 2, Pink = 3, Red = 4 };
inline constexpr int kRarityCount = 5;
inline constexpr int kRarityDrawMax = 999;
inline constexpr std::array<int, 4> kRarityUpTo = {700, 850, 930, 980};

Rarity rarityOf(int r);
std::string_view rarityName(Rarity r);  // "points", "blue", "purple", "pink", "red"
// The chance of a class in per cent, from the thresholds above.
double rarityChancePercent(Rarity r);

// --- Sell prices ---------------------------------------------------------------
// One entry of the sell-price table: IndexClass[i] lists item positions
// (item id - 1) separated by "," without spaces; costs[i] is that class's
// price in BP.
struct ClassCosts {
    std::string name;  // label only
    std::vector<std::string> IndexClass;
    std::vector<std::string> costs;
};

struct ClassID {
    int entry = 0;
    int classIndex = 0;
    friend bool operator==(const ClassID&, const ClassID&) = default;
};

// kind 0 = weapons (every entry), 1 = gloves (from the third entry, without
// the last). First exact text match wins; no match gives entry 0, class 0.
ClassID GetClassID(const std::vector<ClassCosts>& table, int itemId, int kind);
// The price of that class; 0 when the table has no such price or it does not
// read as a decimal integer.
int CountCost(const std::vector<ClassCosts>& table, int itemId, int kind);

// --- Case shop -----------------------------------------------------------------
struct ShopOffer {
    const char* handler;  // "buyKnifeCases_1", ...
    core::CaseKind kind;
    int quantity;
    int price;          // BP
    const char* label;  // analytics label, "Knife:1"
};
inline constexpr int kShopOfferCount = 16;
const std::array<ShopOffer, kShopOfferCount>& shopOffers();
const ShopOffer* findShopOffer(std::string_view handler);
// A balance equal to the price is enough.
inline bool canAfford(int balance, int price) { return balance >= price; }

// "1250 BP": the BP text of every economy screen.
std::string bpText(int points);

// --- Inventory -----------------------------------------------------------------
inline constexpr int kInventoryCapacity = 50;
inline constexpr int kLegacySlotCount = 25;

// One inventory as stored: the compact slot array (occupied slots 0..count-1)
// and the equipped item's id and slot.
struct InventoryRecord {
    std::vector<int> slots;
    int count = 0;
    int currId = 0;
    int currSlot = 0;
};

// The older 25-slot form grows to 50 with zeros; true when it did.
bool migrateLegacySlots(std::vector<int>& slots);
// The item id in a slot; 0 (empty) outside the array.
int itemAt(const InventoryRecord& inv, int slot);
// The equipped mark needs both the id and the slot to match.
bool isEquippedSlot(const InventoryRecord& inv, int slot);

struct SlotButtons {
    bool equip = false;
    bool sell = false;
};
// The equipped slot allows neither; slot 0 (the starting item) never sells.
SlotButtons buttonsFor(const InventoryRecord& inv, int slot);
// Puts the item into slot `count`; false (nothing changes) when the
// inventory already holds 50 items.
bool addItem(InventoryRecord& inv, int itemId);
// Removes the slot's item (later items move down, a 0 is appended), lowers
// the count and moves the equipped slot down when the sold one lay below it.
// The caller never sells slot 0 or the equipped slot (the buttons forbid it).
void sellSlot(InventoryRecord& inv, int slot);
// The equipped item becomes the slot's.
void equipSlot(InventoryRecord& inv, int slot);

std::string sellConfirmText(int price);  // "Confirm\n\nSell Weapon, 30"
std::string sellButtonText(int price);   // "Sell\n\n\n30 BP"

// --- Case reel -----------------------------------------------------------------
inline constexpr int kStripCells = 200;
inline constexpr float kStartScrollSpeed = -20.0f;
inline constexpr float kMaxPushBack = 10.0f;

// Moves the speed towards 0 by decel * dt without passing 0.
float approachZero(float speed, float decel, float dt);
// The push-back after stopping on a gap: -min(10, velocity * width * dt).
float pushBackSpeed(float velocity, float screenWidthPixels, float dt);

// --- Prize wheel ---------------------------------------------------------------
inline constexpr long long kWheelPeriodSeconds = 8 * 3600;
inline constexpr float kSpinStartSpeed = 3333.0f;  // degrees per second
inline constexpr int kSlowDownMin = 2;             // per frame, degrees per second
inline constexpr int kSlowDownMax = 19;
inline constexpr float kGapBoost = 40.0f;  // speed added when the pointer is on a gap
inline constexpr char kNoServerTime[] = "error";
inline constexpr char kCaptionSpin[] = "Spin";
inline constexpr char kCaptionNoConnection[] = "No connection";

struct WheelButton {
    bool interactive = false;
    std::string caption;
    friend bool operator==(const WheelButton&, const WheelButton&) = default;
};
// The spin button from the server time text ("error" while unknown) and
// the stored "PlayTime" (nullopt when absent). A stored text that does not
// read as a date-time counts as absent; a server time that does not read as
// an HTTP date counts as unknown.
WheelButton wheelAvailability(std::string_view serverTime, const std::optional<std::string>& playTime);
// "07:59:58"; a day part precedes it when there is one ("1.02:00:00").
std::string formatDuration(long long seconds);

struct WheelPrize {
    int bp = 0;
    int knifeCases = 0;
    int glovesCases = 0;
    bool freeSpin = false;
    bool empty() const { return bp == 0 && knifeCases == 0 && glovesCases == 0 && !freeSpin; }
};
// By segment name, "roulette (1)" .. "roulette (10)"; nothing for any other.
WheelPrize wheelPrize(std::string_view segmentName);
inline constexpr int kWheelSegments = 10;
inline constexpr float kWheelSegmentDegrees = 360.0f / kWheelSegments;
// "roulette (1)" for segment 0, clockwise from the top of the wheel.
std::string wheelSegmentName(int segment);
// What a prize reads as on screen ("3 gloves cases", "250 BP", "a free spin",
// "nothing") and the picture that shows it.
std::string wheelPrizeTitle(const WheelPrize& prize);
std::string wheelPrizePicture(const WheelPrize& prize);

// --- Clock texts -----------------------------------------------------------------
// An IMF-fixdate ("Sun, 06 Nov 1994 08:49:37 GMT") as seconds since the epoch.
std::optional<std::time_t> parseHttpDate(std::string_view text);
// The stored "PlayTime" form: the local date and time with its UTC offset,
// "2026-12-23T20:48:10+01:00", so it reads back to the same second also
// across a daylight-saving change.
std::string localDateTimeText(std::time_t when);
// Reads that form back; a text without an offset is read as local time.
std::optional<std::time_t> parseLocalDateTimeText(std::string_view text);

}  // namespace economy
