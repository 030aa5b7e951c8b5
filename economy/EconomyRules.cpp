#include "economy/EconomyRules.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>

namespace economy {

// --- Rarity ---

Rarity rarityOf(int r) {
    // The bounds are inclusive and must ascend, because the first one that is not below r decides.
    // A value above the last bound is Red, and a negative value falls into the first class.
    for (std::size_t i = 0; i < kRarityUpTo.size(); ++i)
        if (r <= kRarityUpTo[i]) return static_cast<Rarity>(i);
    return Rarity::Red;
}

std::string_view rarityName(Rarity r) {
    static constexpr std::array<std::string_view, kRarityCount> names = {"points", "blue", "purple", "pink", "red"};
    return names[static_cast<std::size_t>(r)];
}

double rarityChancePercent(Rarity r) {
    const auto i = static_cast<std::size_t>(r);
    // A class starts one above the previous bound, and Red runs up to kRarityDrawMax. Both ends
    // count, hence the + 1: if the first bound were 79 and the maximum 99, points would cover 80
    // of 100 values, or 80 percent.
    const int from = i == 0 ? 0 : kRarityUpTo[i - 1] + 1;
    const int to = i < kRarityUpTo.size() ? kRarityUpTo[i] : kRarityDrawMax;
    return (to - from + 1) * 100.0 / (kRarityDrawMax + 1);
}

// --- Sell prices ---

namespace {

bool listsPosition(std::string_view list, std::string_view wanted) {
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = list.find(',', start);
        // Compares whole entries, so "1" is not found in "10,11". Spaces are not trimmed: in "3,
        // 4" the second entry is " 4" and does not match "4".
        if (list.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start) == wanted)
            return true;
        if (comma == std::string_view::npos) return false;
        start = comma + 1;
    }
}

}  // namespace

ClassID GetClassID(const std::vector<ClassCosts>& table, int itemId, int kind) {
    // Item ids count from 1, while the lists hold positions from 0, so item 5 is looked up as "4".
    const std::string wanted = std::to_string(itemId - 1);
    const int t = kind == 0 ? 0 : 1;
    const int end = static_cast<int>(table.size()) - t;
    for (int e = 2 * t; e < end; ++e) {
        const auto& classes = table[static_cast<std::size_t>(e)].IndexClass;
        for (std::size_t c = 0; c < classes.size(); ++c)
            if (listsPosition(classes[c], wanted)) return {e, static_cast<int>(c)};
    }
    // An unlisted item gives the same result as a hit in the first class of the first entry, so
    // CountCost then returns that class's price.
    return {0, 0};
}

int CountCost(const std::vector<ClassCosts>& table, int itemId, int kind) {
    const ClassID id = GetClassID(table, itemId, kind);
    // Also covers an empty table, for which GetClassID still returns entry 0.
    if (id.entry >= static_cast<int>(table.size())) return 0;
    const auto& costs = table[static_cast<std::size_t>(id.entry)].costs;
    if (id.classIndex >= static_cast<int>(costs.size())) return 0;
    const std::string& text = costs[static_cast<std::size_t>(id.classIndex)];
    int price = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), price);
    // The whole text must be a number. "250" gives 250, but "250 BP" leaves characters unread and
    // gives 0, as does a value too large for int.
    return ec == std::errc() && end == text.data() + text.size() ? price : 0;
}

// --- Shop ---

const std::array<ShopOffer, kShopOfferCount>& shopOffers() {
    using core::CaseKind;
    // Prices are for the whole bundle. Against single cases, 5 cost 10 percent less, 10 cost 15
    // percent less and 25 cost 20 percent less: 25 knife cases are 2000 instead of 2500. The table
    // is static because shop buttons keep pointers to its entries.
    static const std::array<ShopOffer, kShopOfferCount> offers = {{
        {"buyKnifeCases_1", CaseKind::Knife, 1, 100, "Knife:1"},
        {"buyKnifeCases_5", CaseKind::Knife, 5, 450, "Knife:5"},
        {"buyKnifeCases_10", CaseKind::Knife, 10, 850, "Knife:10"},
        {"buyKnifeCases_25", CaseKind::Knife, 25, 2000, "Knife:25"},
        {"buyEliteCases_1", CaseKind::Elite, 1, 300, "Elite:1"},
        {"buyEliteCases_5", CaseKind::Elite, 5, 1350, "Elite:5"},
        {"buyEliteCases_10", CaseKind::Elite, 10, 2550, "Elite:10"},
        {"buyEliteCases_25", CaseKind::Elite, 25, 6000, "Elite:25"},
        {"buyGloveCases_1", CaseKind::Gloves, 1, 200, "Gloves:1"},
        {"buyGloveCases_5", CaseKind::Gloves, 5, 900, "Gloves:5"},
        {"buyGloveCases_10", CaseKind::Gloves, 10, 1700, "Gloves:10"},
        {"buyGloveCases_25", CaseKind::Gloves, 25, 4000, "Gloves:25"},
        {"buyFirearmsCases_1", CaseKind::Firearms, 1, 500, "Firearms:1"},
        {"buyFirearmsCases_5", CaseKind::Firearms, 5, 2250, "Firearms:5"},
        {"buyFirearmsCases_10", CaseKind::Firearms, 10, 4250, "Firearms:10"},
        {"buyFirearmsCases_25", CaseKind::Firearms, 25, 10000, "Firearms:25"},
    }};
    return offers;
}

const ShopOffer* findShopOffer(std::string_view handler) {
    for (const auto& o : shopOffers())
        if (handler == o.handler) return &o;
    return nullptr;
}

std::string bpText(int points) { return std::to_string(points) + " BP"; }

// --- Inventory ---

bool migrateLegacySlots(std::vector<int>& slots) {
    // Only a list of exactly the old length is extended, with empty slots at the end. Existing
    // items keep their slot numbers, and true tells the caller that the list has changed.
    if (slots.size() != static_cast<std::size_t>(kLegacySlotCount)) return false;
    slots.resize(static_cast<std::size_t>(kInventoryCapacity), 0);
    return true;
}

int itemAt(const InventoryRecord& inv, int slot) {
    // An index out of range reads as 0, the same as an empty slot.
    if (slot < 0 || slot >= static_cast<int>(inv.slots.size())) return 0;
    return inv.slots[static_cast<std::size_t>(slot)];
}

bool isEquippedSlot(const InventoryRecord& inv, int slot) {
    // The slot is compared as well as the id, because the same item can be held more than once and
    // only one copy is equipped.
    return itemAt(inv, slot) == inv.currId && slot == inv.currSlot;
}

SlotButtons buttonsFor(const InventoryRecord& inv, int slot) {
    if (isEquippedSlot(inv, slot)) return {false, false};
    // The second flag is false for slot 0 even when another slot is equipped.
    return {true, slot != 0};
}

bool addItem(InventoryRecord& inv, int itemId) {
    // A full inventory or a negative count is refused before anything is changed.
    if (inv.count + 1 > kInventoryCapacity || inv.count < 0) return false;
    const auto at = static_cast<std::size_t>(inv.count);
    // Lengthens a short list to the full capacity at once. With count 3 the item goes to slots[3]
    // and count becomes 4.
    if (inv.slots.size() <= at) inv.slots.resize(std::max<std::size_t>(at + 1, kInventoryCapacity), 0);
    inv.slots[at] = itemId;
    ++inv.count;
    return true;
}

void sellSlot(InventoryRecord& inv, int slot) {
    if (slot < 0 || slot >= static_cast<int>(inv.slots.size())) return;
    // Later items move down one place and a 0 is added at the end, so the length stays the same
    // and the items stay packed for addItem. The slot must be occupied, because count drops for
    // any index in range.
    inv.slots.erase(inv.slots.begin() + slot);
    inv.slots.push_back(0);
    --inv.count;
    // Follows the equipped item when it has moved down: with slot 5 equipped, selling slot 2 makes
    // it slot 4.
    if (slot < inv.currSlot) --inv.currSlot;
}

void equipSlot(InventoryRecord& inv, int slot) {
    inv.currId = itemAt(inv, slot);
    inv.currSlot = slot;
}

std::string sellConfirmText(int price) { return "Confirm\n\nSell Weapon, " + std::to_string(price); }
std::string sellButtonText(int price) { return "Sell\n\n\n" + std::to_string(price) + " BP"; }

// --- Reel ---

float approachZero(float speed, float decel, float dt) {
    // The clamps below stop the speed from crossing zero. Speed 2 with decel 10 and dt 0.25 has a
    // step of 2.5 and ends at 0, not at -0.5.
    const float step = decel * dt;
    if (speed < 0.0f) return std::min(0.0f, speed + step);
    if (speed > 0.0f) return std::max(0.0f, speed - step);
    return 0.0f;
}

float pushBackSpeed(float velocity, float screenWidthPixels, float dt) {
    // The result is negative for a forward velocity, so the reel runs backwards, and its size is
    // capped at kMaxPushBack. Velocity 3, width 1000 and dt 0.02 ask for 60.
    return -std::min(kMaxPushBack, velocity * screenWidthPixels * dt);
}

// --- Clock texts ---

namespace {

bool readInt(std::string_view text, std::size_t at, std::size_t digits, int& out) {
    if (at + digits > text.size()) return false;
    out = 0;
    for (std::size_t i = at; i < at + digits; ++i) {
        // Accepts digits only, so signs and spaces fail. On failure out may hold a partial number,
        // and callers must then discard it.
        if (text[i] < '0' || text[i] > '9') return false;
        out = out * 10 + (text[i] - '0');
    }
    return true;
}

bool validTime(int year, int month, int day, int hour, int minute, int second) {
    // Hour, minute and second have no lower bound because readInt cannot yield a negative number.
    // Second 60 is allowed for leap seconds.
    return year >= 1970 && month >= 1 && month <= 12 && day >= 1 && day <= 31 && hour <= 23 && minute <= 59 &&
           second <= 60;
}

std::tm fields(int year, int month, int day, int hour, int minute, int second) {
    std::tm tm{};
    // std::tm counts years from 1900 and months from 0.
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    return tm;
}

}  // namespace

std::optional<std::time_t> parseHttpDate(std::string_view t) {
    // "Sun, 06 Nov 1994 08:49:37 GMT": fixed positions.
    static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // The length is tested first, which makes the fixed positions valid to read. The weekday name
    // itself is not checked.
    if (t.size() != 29 || t.substr(3, 2) != ", " || t[7] != ' ' || t[11] != ' ' || t[16] != ' ' || t[19] != ':' ||
        t[22] != ':' || t.substr(25) != " GMT")
        return std::nullopt;
    int day = 0, year = 0, hour = 0, minute = 0, second = 0, month = 0;
    for (int m = 0; m < 12; ++m)
        if (t.substr(8, 3) == kMonths[m]) month = m + 1;
    if (month == 0 || !readInt(t, 5, 2, day) || !readInt(t, 12, 4, year) || !readInt(t, 17, 2, hour) ||
        !readInt(t, 20, 2, minute) || !readInt(t, 23, 2, second) ||
        !validTime(year, month, day, hour, minute, second))
        return std::nullopt;
    std::tm tm = fields(year, month, day, hour, minute, second);
    return timegm(&tm);
}

std::string localDateTimeText(std::time_t when) {
    std::tm local{};
    localtime_r(&when, &local);
    const long offset = local.tm_gmtoff;
    // The sign is printed separately, so the hours and minutes come from the absolute value: an
    // offset of -12600 seconds becomes "-03:30".
    const long absOffset = offset < 0 ? -offset : offset;
    char text[96];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%c%02ld:%02ld", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                  offset < 0 ? '-' : '+', absOffset / 3600, (absOffset % 3600) / 60);
    return text;
}

std::optional<std::time_t> parseLocalDateTimeText(std::string_view t) {
    // "YYYY-MM-DDTHH:MM:SS" then "+HH:MM" / "-HH:MM" (or nothing: local time).
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (t.size() < 19 || t[4] != '-' || t[7] != '-' || (t[10] != 'T' && t[10] != ' ') || t[13] != ':' ||
        t[16] != ':' || !readInt(t, 0, 4, year) || !readInt(t, 5, 2, month) || !readInt(t, 8, 2, day) ||
        !readInt(t, 11, 2, hour) || !readInt(t, 14, 2, minute) || !readInt(t, 17, 2, second) ||
        !validTime(year, month, day, hour, minute, second))
        return std::nullopt;
    std::tm tm = fields(year, month, day, hour, minute, second);
    if (t.size() == 19) {
        // Lets mktime work out whether daylight saving time applies on that date.
        tm.tm_isdst = -1;
        const std::time_t when = std::mktime(&tm);
        if (when == static_cast<std::time_t>(-1)) return std::nullopt;
        return when;
    }
    int offH = 0, offM = 0;
    if (t.size() != 25 || (t[19] != '+' && t[19] != '-') || t[22] != ':' || !readInt(t, 20, 2, offH) ||
        !readInt(t, 23, 2, offM) || offH > 14 || offM > 59)
        return std::nullopt;
    const long offset = (t[19] == '-' ? -1 : 1) * (offH * 3600L + offM * 60L);
    // Reads the fields as UTC and then takes the offset away: 12:00 with +02:00 becomes 10:00 UTC.
    return timegm(&tm) - offset;
}

// --- Wheel ---

std::string formatDuration(long long seconds) {
    // A negative wait is shown as "00:00:00". From one day up the days come first: 90061 seconds
    // give "1.01:01:01", while 3661 give "01:01:01".
    if (seconds < 0) seconds = 0;
    const long long days = seconds / 86400;
    char text[96];
    if (days > 0)
        std::snprintf(text, sizeof text, "%lld.%02lld:%02lld:%02lld", days, (seconds % 86400) / 3600,
                      (seconds % 3600) / 60, seconds % 60);
    else
        std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", seconds / 3600, (seconds % 3600) / 60,
                      seconds % 60);
    return text;
}

WheelButton wheelAvailability(std::string_view serverTime, const std::optional<std::string>& playTime) {
    const std::optional<std::time_t> now = serverTime == kNoServerTime ? std::nullopt : parseHttpDate(serverTime);
    // Without a readable server time there is no spin, as the device clock is not used in its
    // place.
    if (!now) return {false, kCaptionNoConnection};
    if (!playTime) return {true, kCaptionSpin};
    const std::optional<std::time_t> last = parseLocalDateTimeText(*playTime);
    // A stored time that cannot be read counts as no earlier spin.
    if (!last) return {true, kCaptionSpin};
    const long long elapsed = static_cast<long long>(*now) - static_cast<long long>(*last);
    if (elapsed >= kWheelPeriodSeconds) return {true, kCaptionSpin};
    // With a period of 86400 seconds, for example, a spin 3600 seconds ago would leave 82800 and
    // show "23:00:00".
    return {false, formatDuration(kWheelPeriodSeconds - elapsed)};
}

WheelPrize wheelPrize(std::string_view name) {
    static constexpr std::array<WheelPrize, 10> prizes = {{
        {0, 0, 0, true},  // roulette (1): free spin
        {100, 0, 0, false},
        {0, 1, 0, false},
        {0, 0, 1, false},
        {250, 0, 0, false},
        {0, 2, 0, false},
        {0, 0, 2, false},
        {500, 0, 0, false},
        {0, 3, 0, false},
        {0, 0, 3, false},
    }};
    // Row i belongs to the segment numbered i + 1, as named in buildWheelPanel. Any other name
    // gets a default-constructed prize.
    for (std::size_t i = 0; i < prizes.size(); ++i)
        if (name == "roulette (" + std::to_string(i + 1) + ")") return prizes[i];
    return {};
}

std::string wheelSegmentName(int segment) {
    return "roulette (" + std::to_string(segment + 1) + ")";
}

std::string wheelPrizeTitle(const WheelPrize& prize) {
    auto cases = [](int n, const char* kind) {
        return std::to_string(n) + " " + kind + (n == 1 ? " case" : " cases");
    };
    if (prize.bp > 0) return bpText(prize.bp);
    if (prize.knifeCases > 0) return cases(prize.knifeCases, "knife");
    if (prize.glovesCases > 0) return cases(prize.glovesCases, "gloves");
    if (prize.freeSpin) return "a free spin";
    return "nothing";
}

std::string wheelPrizePicture(const WheelPrize& prize) {
    if (prize.bp > 0) return "prize_bp";
    if (prize.knifeCases > 0) return "case_knife";
    if (prize.glovesCases > 0) return "case_gloves";
    if (prize.freeSpin) return "prize_freespin";
    return std::string();
}

}  // namespace economy
