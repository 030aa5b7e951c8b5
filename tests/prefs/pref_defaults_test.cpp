// The preference-defaults table as each part of the game applies it.
#include "core/PrefDefaults.h"
#include "platform/prefs/PreferenceStore.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using namespace core::keys;
using prefs::Value;

std::map<std::string, Value> seededOnEmpty(core::PrefSeeder seeder) {
    auto store = prefs::PreferenceStore::open("");
    EXPECT_TRUE(core::seedPrefDefaults(*store, seeder));
    return store->all();
}

TEST(PrefDefaults, EachSeederWritesItsOwnRowsOnAnEmptyStore) {
    const std::map<std::string, Value> firstLaunch = {
        {kSensitivity, 3.0f}, {kFieldOfView, 60.0f}, {kCameraTilt, 30.0f}, {kUseSwipe, 1}, {kUseGyro, 0}};
    std::map<std::string, Value> session = firstLaunch;
    session.insert({{kShowHands, 1}, {kEnableSpeed, 1}});
    EXPECT_EQ(seededOnEmpty(core::kSeedSim), firstLaunch);
    EXPECT_EQ(seededOnEmpty(core::kSeedSession), session);
    EXPECT_EQ(seededOnEmpty(core::kSeedSignIn), (std::map<std::string, Value>{{kUseGPGS, 1}}));
    // The menu: every row but the sign-in's, the inventories as 50 slots
    // holding item 1 first.
    const auto menu = seededOnEmpty(core::kSeedMenu);
    EXPECT_EQ(menu.size(), std::size(core::kPrefDefaults) - 1);
    EXPECT_EQ(menu.count(kUseGPGS), 0u);
    auto store = prefs::PreferenceStore::open("");
    core::seedPrefDefaults(*store, core::kSeedMenu);
    std::vector<int> inventory(kInventorySlots, 0);
    inventory[0] = 1;
    EXPECT_EQ(store->getIntArray(kKnivesSlotsID), inventory);
    EXPECT_EQ(store->getIntArray(kGlovesSlotsID), inventory);
    EXPECT_EQ(store->getInt(kQuality, -1), 2);
}

TEST(PrefDefaults, StoredValuesStayButAMissingSwipeChoosesTheWholeScheme) {
    for (const core::PrefSeeder seeder : {core::kSeedMenu, core::kSeedSession, core::kSeedSim}) {
        auto store = prefs::PreferenceStore::open("");
        store->setFloat(kSensitivity, 7.5f);
        store->setInt(kUseGyro, 1);  // swipe not stored: the gyro goes with it
        core::seedPrefDefaults(*store, seeder);
        EXPECT_EQ(store->getFloat(kSensitivity), 7.5f) << seeder;
        EXPECT_EQ(store->getInt(kUseSwipe, -1), 1) << seeder;
        EXPECT_EQ(store->getInt(kUseGyro, -1), 0) << seeder;

        store->setInt(kUseSwipe, 0);
        store->setInt(kUseGyro, 1);
        const auto before = store->all();
        EXPECT_FALSE(core::seedPrefDefaults(*store, seeder)) << "nothing left to seed";
        EXPECT_EQ(store->all(), before) << seeder;
    }
}

}  // namespace
