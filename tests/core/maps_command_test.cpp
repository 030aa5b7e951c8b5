/*
 * Runs the maps command as a program and checks the JSON catalogue it prints. Each entry must
 * carry the full set of keys, and its numbers are then compared with values worked out from its
 * build position. Positions from 53 on follow the rules for downloadable maps, lower ones those
 * for maps with leaderboards.
 */
#include "tests/prefs/RunCommand.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <set>

TEST(MapsCommand, PrintsTheCatalogueAsJson) {
    auto r = testutil::runAirstrafe({"maps"});
    ASSERT_EQ(r.exitCode, 0);
    auto maps = nlohmann::json::parse(r.out);
    ASSERT_TRUE(maps.is_array());
    ASSERT_EQ(maps.size(), 54u);
    std::set<int> pictures;
    for (const auto& m : maps) {
        SCOPED_TRACE(m.dump());
        for (const char* key :
             {"scene", "speed_name", "classic_board", "speed_board", "build_position", "map_number",
              "picture_index", "classic_column", "speedrun_column", "next_map"})
            EXPECT_TRUE(m.contains(key)) << key;
        if (m["build_position"].is_null()) {
            EXPECT_EQ(m["classic_board"], "");
            EXPECT_TRUE(m["picture_index"].is_null());
            EXPECT_TRUE(m["next_map"].is_null());
            EXPECT_TRUE(m["classic_column"].is_null());
            continue;
        }
        int position = m["build_position"];
        EXPECT_EQ(m["map_number"], position - 3);
        if (position >= 53) {  // a downloadable map: no boards, its own columns
            EXPECT_EQ(m["classic_board"], "");
            // The four downloadable maps take classic columns 100 to 103 and speedrun columns 104
            // to 107; position 54 gives 101 and 105.
            EXPECT_EQ(m["classic_column"], 100 + position - 53);
            EXPECT_EQ(m["speedrun_column"], 104 + position - 53);
            continue;
        }
        EXPECT_EQ(m["classic_column"], position - 3);
        // The speedrun columns follow the 50 classic ones, so position 3 gives 50 and position 52
        // gives 99.
        EXPECT_EQ(m["speedrun_column"], position + 47);
        EXPECT_EQ(m["classic_board"].get<std::string>().size(), 19u);
        pictures.insert(m["picture_index"].get<int>());
        // The last map with boards leads back to the one at position 3. The command prints the
        // next map as a scene name, not as a position.
        if (position == 52) {
            auto first = std::find_if(maps.begin(), maps.end(),
                                      [](const auto& o) { return o["build_position"] == 3; });
            EXPECT_EQ(m["next_map"], (*first)["scene"]);
        }
    }
    // A picture index used twice would shrink the set below 50.
    EXPECT_EQ(pictures.size(), 50u);
    auto marevtil =
        std::find_if(maps.begin(), maps.end(), [](const auto& o) { return o["scene"] == "bhop_marevtil"; });
    EXPECT_EQ((*marevtil)["speed_name"], "speed_marvetil");
}
