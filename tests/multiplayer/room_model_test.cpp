// The rules every peer must agree on, as tables of cases.
#include "multiplayer/LobbyRules.h"
#include "multiplayer/RoomComparer.h"
#include "multiplayer/RoomModel.h"

#include <gtest/gtest.h>

using namespace multiplayer;

TEST(RaceMapText, WrittenAndReadBackAlikeByEveryPeerAlsoInTheOlderForm) {
    // The older form ended in "private:" + password; map and mode still
    // read from it, the password never does.
    struct Case {
        std::string text, scene, mode;
        bool locked;
    };
    const Case cases[] = {
        {"bhop_blocks:bhop_blocks", "bhop_blocks", "bhop_blocks", false},
        {"bhop_aeonflux:speed_aeonflux", "bhop_aeonflux", "speed_aeonflux", false},
        {"bhop_blocks:bhop_blocksprivate:pw", "bhop_blocks", "bhop_blocks", true},
        {"bhop_cave:bhop_caveprivate:a:b:private:c", "bhop_cave", "bhop_cave", true},  // only the first ":" and "private" count
        {"bhop_cave:speed_caveprivate:private", "bhop_cave", "speed_cave", true},
    };
    for (const Case& c : cases) {
        const RaceMapText read = readRaceMap(c.text);
        EXPECT_EQ(read.scene, c.scene) << c.text;
        EXPECT_EQ(read.modeText, c.mode) << c.text;
        EXPECT_EQ(read.locked, c.locked) << c.text;
        EXPECT_EQ(read.speed, c.mode.find("speed") != std::string::npos) << c.text;
    }
    EXPECT_EQ(mapText(RoomKind::Race, "bhop_blocks", "speed_blocks"), "bhop_blocks:speed_blocks");
    EXPECT_EQ(mapText(RoomKind::SpeedSpectator, "bhop_blocks", "x"), "bhop_blocks");
}

TEST(RoomNames, FollowTheRoomKind) {
    EXPECT_EQ(roomNameFor(roomKindOf(Role::Host, false, false), "bhop_cave", "test_x"), "bhop_cave");
    EXPECT_EQ(roomNameFor(roomKindOf(Role::Viewer, true, false), "bhop_cave", "test_x"), "bhop_cave_speed");
    // Both flags are set, and the race name wins over the speed suffix.
    EXPECT_EQ(roomNameFor(roomKindOf(Role::Host, true, true), "bhop_cave", "test_x"), "test_x");
    EXPECT_EQ(roomKindOf(roleOf(true, true, false), false, true), RoomKind::Local);
    EXPECT_EQ(raceTitle("test_test_x"), "test_x");  // only the leading prefix goes
    // The word "test" counts anywhere in the name, whereas raceTitle() strips it only at the
    // front.
    EXPECT_TRUE(isRaceRoom("mytestroom"));
    EXPECT_FALSE(isRaceRoom("bhop_cave"));
    ASSERT_NE(findRemoteCall("RaceFinish"), nullptr);
    EXPECT_EQ(findRemoteCall("RaceFinish")->target, rooms::RpcTarget::All);
}

TEST(ValText, OneNumberFormWhateverTheCulture) {
    // The large value would turn into exponent form under default stream formatting, and its .125
    // shows whether the fraction survives.
    const double times[] = {0.0, 1766520000.125, 12.5, 1e-3};
    for (double t : times) {
        const std::string text = formatVal(t);
        EXPECT_EQ(text.find(','), std::string::npos);
        EXPECT_EQ(text.find('e'), std::string::npos);
        ASSERT_TRUE(parseVal(text).has_value()) << text;
        EXPECT_DOUBLE_EQ(*parseVal(text), t);
    }
    EXPECT_DOUBLE_EQ(*parseVal("12,5"), 12.5);  // a peer that wrote a decimal comma
    // The whole text has to be one number: an empty text, a second point or trailing words give no
    // value instead of a partial one.
    EXPECT_FALSE(parseVal("").has_value());
    EXPECT_FALSE(parseVal("1.2.3").has_value());
    EXPECT_FALSE(parseVal("12 s").has_value());
}

TEST(RaceTitles, MaskedAndRefusedByTheConfiguredFragments) {
    struct Case {
        std::string title, constraints, masked;
        bool allowed;
    };
    const Case cases[] = {
        {"myxyzroom", "abc&xyz", "my***room", false},
        {"myroom", "abc&xyz", "myroom", true},
        {"xyzxyz", "abc&xyz", "******", false},    // masked twice
        {"myroom", "abc&&xyz", "myroom", false},   // an empty fragment refuses every name
        {"myroom", "abc&", "myroom", false},
        {"myroom", "", "myroom", true},            // no value: nothing forbidden
        {"", "", "", false},                       // an empty name never
    };
    // Masking and refusing are separate rules over the same "&"-separated list. An empty fragment
    // has nothing to mask, yet it is contained in every name and so refuses them all.
    for (const Case& c : cases) {
        EXPECT_EQ(maskTitle(c.title, c.constraints), c.masked) << c.title << " / " << c.constraints;
        EXPECT_EQ(titleAllowed(c.title, c.constraints), c.allowed) << c.title << " / " << c.constraints;
    }
}

TEST(MapCounters, SortedBusiestFirstWithinEachGroup) {
    // The expected positions show groups starting at 0, 22 and 41, and sorting never moves a map
    // out of its group. Map 30 with 9 players therefore lands at position 22, the head of the
    // second group, and map 44 at position 41, the head of the third.
    std::vector<int> counts(45, 0);
    counts[3] = 2;
    counts[5] = 2;   // equal to 3: catalogue order
    counts[30] = 9;  // busy, but stays in the second group
    counts[44] = 1;
    const std::vector<int> order = sortedMaps(counts);
    ASSERT_EQ(order.size(), 45u);
    EXPECT_EQ(order[0], 3);
    EXPECT_EQ(order[1], 5);
    // Maps with equal counts keep their order, so the first idle map, 0, follows the two busy
    // ones.
    EXPECT_EQ(order[2], 0);
    EXPECT_EQ(order[22], 30);
    EXPECT_EQ(order[23], 22);
    EXPECT_EQ(order[41], 44);
    EXPECT_EQ(order[42], 41);
    // An empty list keeps the catalogue order.
    const std::vector<int> idle = sortedMaps(std::vector<int>(45, 0));
    for (int i = 0; i < 45; ++i) EXPECT_EQ(idle[static_cast<std::size_t>(i)], i);
}
