// Every picture the economy names is one the art script makes (art/svg,
// rasterised at build time), and every item reads as a name a player knows.
#include "core/ItemCatalogue.h"
#include "core/MapCatalogue.h"
#include "economy/EconomyRules.h"
#include "economy/EconomySceneData.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

namespace {

bool hasPicture(const std::string& name) {
    return std::filesystem::is_regular_file(std::filesystem::path(AIRSTRAFE_SOURCE_DIR) / "art" / "svg" /
                                            (name + ".svg"));
}

TEST(Pictures, EveryPictureTheEconomyNamesIsMade) {
    std::set<std::string> named;
    for (const auto& p : economy::weaponPictures()) named.insert(p);
    for (const auto& p : economy::glovePictures()) named.insert(p);
    for (const auto& kind : economy::defaultWSprites())
        for (economy::Rarity r : {economy::Rarity::Points, economy::Rarity::Blue, economy::Rarity::Purple,
                                  economy::Rarity::Pink, economy::Rarity::Red})
            for (const auto& p : kind.list(r)) named.insert(p);
    for (int k = 0; k < core::kCaseKindCount; ++k) named.insert(economy::casePicture(k));
    for (int s = 0; s < economy::kWheelSegments; ++s)
        named.insert(economy::wheelPrizePicture(economy::wheelPrize(economy::wheelSegmentName(s))));
    for (int rank = 0; rank < 24; ++rank)
        named.insert((rank < 10 ? "rank_0" : "rank_") + std::to_string(rank));
    for (const auto& map : core::allMaps()) named.insert("map_" + std::string(map.scene));
    named.insert("wheel");
    named.insert("wheel_pointer");
    named.insert("joystick");
    for (const std::string& name : named) EXPECT_TRUE(hasPicture(name)) << name << " has no picture";
    EXPECT_EQ(named.size(), 41u + 5u + 4u + 2u + 24u + 54u + 3u);
}

TEST(Pictures, EveryItemHasAPlayersName) {
    struct Case {
        std::string picture, title;
    } cases[] = {{"knife_default", "Knife"},
                 {"gloves_default", "Gloves"},
                 {"karambit_venom", "Karambit | Venom"},
                 {"glock18_silver", "Glock-18 | Silver"},
                 {"gloves_quorinschoice", "Gloves | Quorin's Choice"},
                 {"points35", "35 BP"},
                 {"butterfly_default", "Butterfly knife"},
                 {"nonsense_name", "nonsense_name"}};
    for (const Case& c : cases) EXPECT_EQ(economy::itemTitle(c.picture), c.title);
    // No catalogue name falls through as its raw picture name.
    for (const auto* items : {&core::weaponItems(), &core::gloveItems()})
        for (const auto& item : *items) {
            if (!item.name.empty()) {
                EXPECT_NE(economy::itemTitle(item.name), item.name);
            }
        }
}

TEST(Pictures, WheelPrizesReadAsWhatTheyPay) {
    struct Case {
        int segment;
        const char* title;
    } cases[] = {
        {0, "a free spin"}, {1, "100 BP"}, {2, "1 knife case"}, {6, "2 gloves cases"}, {9, "3 gloves cases"}};
    for (const Case& c : cases)
        EXPECT_EQ(economy::wheelPrizeTitle(economy::wheelPrize(economy::wheelSegmentName(c.segment))),
                  c.title);
    EXPECT_EQ(economy::wheelPrizeTitle(economy::wheelPrize("roulette (11)")), "nothing");
}

}  // namespace
