/*
 * Checks the map catalogue and the lookups built on it: build positions, leaderboard identifiers,
 * speed names, score columns, the next map and lobby pictures. Scene names and build positions are
 * the two keys, and the tests cross-check one against the other over the whole catalogue.
 * Leaderboard identifiers come from the settings, so the fixture isolates those first and the
 * lookups are compared with the same settings object. Unknown scenes and positions just outside
 * the ranges are tried beside the valid ones.
 */
#include "core/MapCatalogue.h"
#include "core/Settings.h"
#include "tests/core/Isolation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

using namespace core;

namespace {

class Catalogue : public ::testing::Test {
protected:
    // Must stay the first member: its constructor reloads the settings, and the two members below
    // are initialised from them in declaration order.
    testutil::Isolated iso_;
    const Settings& s_ = settings();
    // The run lookups return this identifier for an unknown scene, whichever of the two boards is
    // asked for.
    std::string tundraSpeed_ = s_.leaderboards.at("tundra_bhop").speed;
};

}  // namespace

TEST_F(Catalogue, HoldsFiftyFourMapsFiftyWithBoardsOnPositionsThreeToFiftyTwoAndFourDownloadableAfter) {
    ASSERT_EQ(allMaps().size(), 54u);
    std::set<int> positions;
    std::set<std::string_view> scenes;
    for (const MapInfo& m : allMaps()) {
        scenes.insert(m.scene);
        EXPECT_EQ(m.speedName.substr(0, 6), "speed_") << m.scene;
        if (m.hasLeaderboards) {
            positions.insert(m.buildPosition);
            EXPECT_EQ(buildPositionOf(m.scene), m.buildPosition);
        } else {
            EXPECT_TRUE(isDownloadablePosition(m.buildPosition)) << m.scene;
            EXPECT_EQ(buildPositionOf(m.scene), m.buildPosition);
        }
    }
    EXPECT_EQ(scenes.size(), 54u);
    // Fifty distinct positions with 3 as the lowest and 52 as the highest leave no gap, since 52 -
    // 3 + 1 = 50.
    ASSERT_EQ(positions.size(), 50u);
    EXPECT_EQ(*positions.begin(), 3);
    EXPECT_EQ(*positions.rbegin(), 52);

    std::vector<std::string> list = sceneBuildList();
    // Three scenes that are not maps, 50 maps with boards and 4 downloadable ones make 57, so the
    // valid positions run from 0 to 56.
    ASSERT_EQ(list.size(), 57u);
    EXPECT_EQ(list[0], "launch");
    EXPECT_EQ(list[1], "auth");
    EXPECT_EQ(list[2], "menu");
    for (int p = 3; p <= 52; ++p) EXPECT_EQ(findMap(list[static_cast<std::size_t>(p)])->buildPosition, p);
    EXPECT_EQ(sceneAtPosition(2), "menu");
    EXPECT_EQ(sceneAtPosition(53), "bhop_adventure");
    EXPECT_EQ(sceneAtPosition(56), "kzarg_grassland");
    // One past the last position gives an empty name.
    EXPECT_EQ(sceneAtPosition(57), "");
}

// The set_ lookups fall back to the tundra_bhop speed board when a scene is unknown, while the
// get_ lookups return an empty string. For scenes in the catalogue both pairs agree, and a map
// without boards gives empty strings from both, so "known without boards" and "unknown" stay
// distinct.
TEST_F(Catalogue, BoardLookupsDifferOnlyInTheFallBack) {
    struct Case {
        const char* scene;
        std::string runClassic, runSpeed, menuClassic, menuSpeed;
    };
    const LeaderboardIds& blocks = s_.leaderboards.at("bhop_blocks");
    const Case cases[] = {
        {"bhop_blocks", blocks.classic, blocks.speed, blocks.classic, blocks.speed},
        {"bhop_eazy", "", "", "", ""},  // no leaderboards: empty, not the fall-back
        {"kzarg_grassland", "", "", "", ""},
        {"Bhop_blocks", tundraSpeed_, tundraSpeed_, "", ""},  // lookups are case-sensitive
        {"bhop_block", tundraSpeed_, tundraSpeed_, "", ""},   // no prefix match
        {"bhop_blocks ", tundraSpeed_, tundraSpeed_, "", ""},
        {"menu", tundraSpeed_, tundraSpeed_, "", ""},
        {"", tundraSpeed_, tundraSpeed_, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scene);
        EXPECT_EQ(set_MapID(c.scene), c.runClassic);
        EXPECT_EQ(set_MapIDSpeed(c.scene), c.runSpeed);
        EXPECT_EQ(get_MapID(c.scene), c.menuClassic);
        EXPECT_EQ(get_MapIDSpeed(c.scene), c.menuSpeed);
    }
    for (const MapInfo& m : allMaps()) {
        EXPECT_EQ(set_MapID(m.scene), get_MapID(m.scene));
        EXPECT_EQ(set_MapIDSpeed(m.scene), get_MapIDSpeed(m.scene));
    }
}

// The speed name cannot be computed from the scene: bhop_marevtil gives speed_marvetil, with two
// letters swapped, and the part dropped may be a prefix or a suffix. Unknown scenes, including a
// speed name passed in as a scene, give an empty string.
TEST_F(Catalogue, SpeedNamesAreListedNotDerived) {
    const std::pair<const char*, const char*> cases[] = {{"bhop_marevtil", "speed_marvetil"},
                                                         {"bkz_goldbhop", "speed_goldbhop"},
                                                         {"infrahealth_bhop", "speed_infrahealth"},
                                                         {"tundra_bhop", "speed_tundra"},
                                                         {"bkz_bhopaztec", "speed_bhopaztec"},
                                                         {"bhop_eazy", "speed_eazy"},
                                                         {"Bhop_marevtil", ""},
                                                         {"speed_tundra", ""},
                                                         {"", ""}};
    for (auto [scene, speed] : cases) EXPECT_EQ(replace_MapID(scene), speed) << scene;
}

TEST_F(Catalogue, ColumnsAndNextMapFollowTheBuildPosition) {
    struct Case {
        int position, number, classic, speedrun, next;
    };
    // For positions 3 to 52 the number and classic column are the position minus 3 and the
    // speedrun column is the position plus 47, so 27 gives 24, 24 and 74. Downloadable maps
    // continue the numbering but have separate columns: 53 gives 50, 100 and 104. The next map
    // wraps within its own group, 52 to 3 and 56 to 53. Positions outside both groups give -1
    // throughout.
    const Case cases[] = {
        {3, 0, 0, 50, 4},    {4, 1, 1, 51, 5},    {27, 24, 24, 74, 28}, {51, 48, 48, 98, 52},
        {52, 49, 49, 99, 3}, {2, -1, -1, -1, -1}, {53, 50, 100, 104, 54}, {56, 53, 103, 107, 53},
        {57, -1, -1, -1, -1}, {-1, -1, -1, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        EXPECT_EQ(mapNumber(c.position), c.number);
        EXPECT_EQ(classicColumn(c.position), c.classic);
        EXPECT_EQ(speedrunColumn(c.position), c.speedrun);
        EXPECT_EQ(nextMapPosition(c.position), c.next);
    }
}

TEST_F(Catalogue, LobbyPicturesFollowByteWiseSceneOrder) {
    std::vector<std::string_view> withPictures;
    for (const MapInfo& m : allMaps())
        if (m.hasLeaderboards) withPictures.push_back(m.scene);
    // string_view compares byte by byte without a locale, so the position in this sorted list is
    // the expected picture index. Adding a map with boards shifts the index of each map that sorts
    // after it.
    std::sort(withPictures.begin(), withPictures.end());
    for (std::size_t i = 0; i < withPictures.size(); ++i)
        EXPECT_EQ(MPMap_spriteIndex(withPictures[i]), static_cast<int>(i)) << withPictures[i];
    EXPECT_EQ(MPMap_spriteIndex("bhkz_bronzebhop"), 0);
    EXPECT_EQ(MPMap_spriteIndex("tundra_bhop"), 49);
    // Byte-wise: "bhop_trainingfun" would sort between these, but has no picture.
    EXPECT_EQ(MPMap_spriteIndex("bhop_turm"), MPMap_spriteIndex("bhop_training") + 1);
    EXPECT_EQ(MPMap_spriteIndex("bhop_trainingfun"), -1);
    EXPECT_EQ(MPMap_spriteIndex("nowhere"), -1);
}

TEST_F(Catalogue, EveryLeaderboardMapHasTwoDistinctIdentifiers) {
    std::set<std::string> ids;
    for (const MapInfo& m : allMaps()) {
        if (!m.hasLeaderboards) {
            // A map without boards must have no entry in the settings at all, not merely an empty
            // one.
            EXPECT_EQ(s_.leaderboards.count(std::string(m.scene)), 0u) << m.scene;
            continue;
        }
        for (const std::string& id : {get_MapID(m.scene), get_MapIDSpeed(m.scene)}) {
            EXPECT_TRUE(isLeaderboardId(id)) << m.scene << ": " << id;
            ids.insert(id);
        }
    }
    // Fifty maps with two identifiers each. The set drops duplicates, so a board shared by two
    // maps or by both modes would bring the count below 100.
    EXPECT_EQ(ids.size(), 100u);
    EXPECT_EQ(s_.leaderboards.size(), 50u);
}
