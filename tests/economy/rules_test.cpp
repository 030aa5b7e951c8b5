// The economy's plain rules: reel rarity thresholds, the catalogue's drops
// per case kind, the sell-price lookup, and the wheel's clock.
#include "core/ItemCatalogue.h"
#include "economy/EconomyRules.h"
#include "economy/EconomySceneData.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace economy;

// Checks the economy's rules as plain function calls, without an engine or panels: tables of
// inputs and expected results run through the rarity, drop, price and clock functions. The shipped
// picture lists and price table are walked as well, so an entry that drops nothing or has no price
// is caught. The clock tests change the time zone of the whole process, so each sets TZ, calls
// tzset and undoes both before it ends.
TEST(Rarity, ThresholdsAndChances) {
    // Each threshold is tested on both sides, as the upper bound belongs to the lower class: 700
    // is still Points and 701 is Blue.
    const std::pair<int, Rarity> cases[] = {
        {0, Rarity::Points}, {700, Rarity::Points}, {701, Rarity::Blue},  {850, Rarity::Blue}, {851, Rarity::Purple},
        {930, Rarity::Purple}, {931, Rarity::Pink}, {980, Rarity::Pink}, {981, Rarity::Red},  {999, Rarity::Red},
    };
    for (auto [r, expected] : cases) EXPECT_EQ(rarityOf(r), expected) << r;
    // The shares follow from rolls 0 to 999: 0..700 is 701 rolls or 70.1 percent, 701..850 is 150
    // or 15.0, and 981..999 is 19 or 1.9.
    const double chances[] = {70.1, 15.0, 8.0, 5.0, 1.9};
    for (int i = 0; i < kRarityCount; ++i) EXPECT_NEAR(rarityChancePercent(static_cast<Rarity>(i)), chances[i], 1e-9);
}

TEST(Catalogue, DropsByCaseKind) {
    struct Case {
        int kind;
        const char* name;
        int bp, item;
        core::Inventory inv;
    };
    // What a name pays depends on the case kind, and item ids are counted per inventory: 11 is
    // knife_artifact among the weapons and gloves_bandit among the gloves.
    const Case cases[] = {
        {0, "knife_artifact", 0, 11, core::Inventory::Weapon},
        {1, "knife_artifact", 0, 11, core::Inventory::Weapon},
        {0, "points20", 20, 0, core::Inventory::Weapon},
        {1, "points20", 0, 0, core::Inventory::Weapon},  // only the knife case pays it
        {2, "points20", 0, 0, core::Inventory::Gloves},
        {0, "points35", 0, 0, core::Inventory::Weapon},
        {3, "points50", 50, 0, core::Inventory::Weapon},
        {2, "points10", 10, 0, core::Inventory::Gloves},
        {2, "gloves_bandit", 0, 11, core::Inventory::Gloves},
        {0, "gloves_bandit", 0, 0, core::Inventory::Weapon},
        {3, "awp_mlg", 0, 30, core::Inventory::Weapon},
        {1, "awp_mlg", 0, 0, core::Inventory::Weapon},
        {0, "", 0, 0, core::Inventory::Weapon},
        {4, "points10", 0, 0, core::Inventory::Weapon},  // no such case kind
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + " " + c.name);
        const core::Drop d = core::dropFor(c.kind, c.name);
        EXPECT_EQ(d.bp, c.bp);
        EXPECT_EQ(d.itemId, c.item);
        // An empty drop goes to no inventory, so the last column of those rows is only a filler.
        if (!d.empty()) {
            EXPECT_EQ(d.inventory, c.inv);
        }
    }
    EXPECT_EQ(core::caseKindNumber("gloves"), 2);
    EXPECT_EQ(core::caseKindNumber("Firearms"), 3);
    EXPECT_EQ(core::caseKindNumber("1"), 1);
    // Kinds run from 0 to 3, so 4 is refused, and so is a phrase that merely contains a kind's
    // name.
    EXPECT_EQ(core::caseKindNumber("4"), std::nullopt);
    EXPECT_EQ(core::caseKindNumber("knife case"), std::nullopt);
}

TEST(SceneData, EveryRarityPictureDropsSomethingInItsCase) {
    const auto& all = defaultWSprites();
    for (int k = 0; k < core::kCaseKindCount; ++k) {
        // Summed over all rarity lists of one case kind, so a skin missing from every list lowers
        // the total and one listed twice raises it.
        int skins = 0;
        for (int r = 0; r < kRarityCount; ++r) {
            const auto& list = all[static_cast<std::size_t>(k)].list(static_cast<Rarity>(r));
            EXPECT_FALSE(list.empty()) << k << " " << r;
            for (const std::string& name : list) {
                const core::Drop d = core::dropFor(k, name);
                EXPECT_FALSE(d.empty()) << k << " " << name;
                EXPECT_EQ(r == 0, d.bp > 0) << k << " " << name;  // the points class pays BP, the others skins
                skins += d.itemId > 0;
            }
        }
        EXPECT_EQ(skins, 10) << "every skin of case kind " << k << " is in one of its lists";
    }
}

TEST(SellPrices, LookupWalksEntriesAndClassesInOrder) {
    // Each entry has a name, its classes as comma-separated positions, and one price per class at
    // the same index.
    const std::vector<ClassCosts> table = {
        {"a", {"0,1", "2,3"}, {"5", "7"}},
        {"b", {"4", "3"}, {"11", "13"}},
        {"c", {"5, 6", "6", "1"}, {"17", "19", "23"}},  // "5, 6": the space keeps " 6" from matching
        {"d", {"7"}, {"29"}},
    };
    struct Case {
        int itemId, kind;
        ClassID id;
        int price;
    };
    // The position looked up is the item id minus one, and a ClassID is {entry, class}. Id 4 looks
    // for "3", finds it in "2,3" of entry 0, class 1, and costs 7; entry "b" lists 3 too but comes
    // later.
    const Case cases[] = {
        {4, 0, {0, 1}, 7},    // position 3: first class that lists it, in the first entry
        {5, 0, {1, 0}, 11},   // position 4
        {7, 0, {2, 1}, 19},   // position 6 is not matched by " 6"
        {8, 0, {3, 0}, 29},   // weapons reach the last entry
        {2, 1, {2, 2}, 23},   // gloves start at the third entry: position 1 is not priced from "a"
        {8, 1, {0, 0}, 5},    // ...and leave out the last: unlisted, so entry 0 class 0
        {30, 0, {0, 0}, 5},   // unlisted weapon
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.itemId) + "/" + std::to_string(c.kind));
        EXPECT_EQ(GetClassID(table, c.itemId, c.kind), c.id);
        EXPECT_EQ(CountCost(table, c.itemId, c.kind), c.price);
    }
    EXPECT_EQ(CountCost({}, 3, 0), 0);
    // Item 3 is position 2, so the class does match here; the 0 comes from a price that is not a
    // number.
    EXPECT_EQ(CountCost({{"x", {"2"}, {"ten"}}}, 3, 0), 0);

    // The shipped table prices every catalogue skin, and the starting items at 0.
    const auto& shipped = defaultClassCostValues();
    for (int id = 2; id <= core::kWeaponItemCount; ++id) EXPECT_GT(CountCost(shipped, id, 0), 0) << id;
    for (int id = 2; id <= core::kGloveItemCount; ++id) EXPECT_GT(CountCost(shipped, id, 1), 0) << id;
    EXPECT_EQ(CountCost(shipped, 1, 0), 0);
    EXPECT_EQ(CountCost(shipped, 1, 1), 0);
}

TEST(WheelClock, AvailabilityAgainstServerTime) {
    // A fixed zone makes the local time texts independent of the machine; tzset makes the change
    // take effect.
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
    const std::string now = "Wed, 23 Dec 2026 20:00:00 GMT";
    const std::time_t t = *parseHttpDate(now);
    // Builds a PlayTime text that lies the given number of seconds from the server's time,
    // negative for the past.
    auto at = [&](long long offset) { return std::optional<std::string>(localDateTimeText(t + offset)); };
    struct Case {
        const char* what;
        std::string server;
        std::optional<std::string> playTime;
        WheelButton expected;
    };
    // The wait is 8 hours minus the time since the last spin. Two seconds after a spin leaves
    // 07:59:58, a spin 2 hours ahead gives 10 hours, and one 20 hours ahead gives 28, written with
    // a day part as 1.04:00:00. A missing server time wins over everything else: even a spin 9
    // hours old gets no button.
    const Case cases[] = {
        {"no server time", "error", at(-9 * 3600), {false, "No connection"}},
        {"unreadable server time", "yesterday", std::nullopt, {false, "No connection"}},
        {"never spun", now, std::nullopt, {true, "Spin"}},
        {"exactly 8 hours", now, at(-8 * 3600), {true, "Spin"}},
        {"one second short", now, at(-8 * 3600 + 1), {false, "00:00:01"}},
        {"two seconds after a spin", now, at(-2), {false, "07:59:58"}},
        {"a spin in the future", now, at(2 * 3600), {false, "10:00:00"}},
        {"far in the future", now, at(20 * 3600), {false, "1.04:00:00"}},
        {"unreadable PlayTime", now, std::string("garbage"), {true, "Spin"}},
    };
    for (const Case& c : cases) EXPECT_EQ(wheelAvailability(c.server, c.playTime), c.expected) << c.what;
    unsetenv("TZ");
    tzset();
}

TEST(WheelClock, PlayTimeReadsBackToTheSecondAcrossZonesAndDaylightSaving) {
    // St. John's and Kathmandu have offsets that are not whole hours, so the minutes of the offset
    // must survive too.
    for (const char* zone : {"UTC", "Europe/Berlin", "America/St_Johns", "Asia/Kathmandu"}) {
        setenv("TZ", zone, 1);
        tzset();
        // Around the autumn change in Berlin (the hour 02:00-03:00 happens twice).
        const std::time_t base = *parseHttpDate("Sun, 25 Oct 2026 00:30:00 GMT");
        // Half-hour steps from 00:30 GMT cross the change at 01:00 GMT. In Berlin steps 0 and 2
        // both read 02:30, and only the offset in the text tells them apart.
        for (int step = 0; step < 6; ++step) {
            const std::time_t when = base + step * 1800;
            const std::string text = localDateTimeText(when);
            EXPECT_EQ(parseLocalDateTimeText(text), when) << zone << " " << text;
        }
    }
    unsetenv("TZ");
    tzset();
    EXPECT_EQ(parseHttpDate("Sun, 06 Nov 1994 08:49:37 GMT"), std::time_t{784111777});
    // In turn: empty, a zone other than GMT, an unknown month and an hour out of range.
    for (const char* bad : {"", "Sun, 06 Nov 1994 08:49:37 UTC", "Sun, 06 Foo 1994 08:49:37 GMT", "Sun, 06 Nov 1994 25:49:37 GMT"})
        EXPECT_EQ(parseHttpDate(bad), std::nullopt) << bad;
    // In turn: month 13, an offset without its colon and a date without a time.
    for (const char* bad : {"2026-13-01T00:00:00+00:00", "2026-01-01T00:00:00+0100", "2026-01-01"})
        EXPECT_EQ(parseLocalDateTimeText(bad), std::nullopt) << bad;
}
