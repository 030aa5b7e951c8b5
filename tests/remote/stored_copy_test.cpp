// The stored copy of the configuration and the lookups, on an in-memory
// preference store with no network.
#include "core/Globals.h"
#include "core/Settings.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/prefs/PreferenceStore.h"
#include "remote/ExcelParser.h"
#include "remote/StoredConfig.h"
#include "tests/common/GlobalsGuard.h"

#include <gtest/gtest.h>

using remote::configvals;
using remote::ExcelParser;

namespace {

class StoredCopy : public ::testing::Test {
protected:
    void SetUp() override {
        prefs::installStore(prefs::PreferenceStore::open(""));
        core::reloadSettings();
        Globals::haveInternet = false;
    }
    prefs::PreferenceStore& store() { return prefs::store(); }

    // A reader on a fresh object, started by one frame.
    ExcelParser& startReader(bool mapparser, std::vector<configvals> sceneKeys = {}) {
        // The two fields are filled in before the frame runs, because the reading done at start
        // uses both. The reference points to a component held by engine_, so it must not outlive
        // the fixture.
        auto& reader = engine_.createObject("configs").addComponent<ExcelParser>();
        reader.mapparser = mapparser;
        reader.configkeys = std::move(sceneKeys);
        engine_.runFrame(1.0 / 60.0);
        return reader;
    }

    testutil::GlobalsGuard globals_;
    engine::Engine engine_;
};

TEST_F(StoredCopy, WritesTheDocumentedKeys) {
    // Despite its name, ConfigKeysCount holds the list of names, each prefixed with CK_ and joined
    // by colons. A key with no values is still listed and stored, as empty text.
    remote::storeConfigKeys(store(), {{"Versions", {"12"}}, {"JoySens", {"1.5"}}, {"Empty", {}}});
    EXPECT_EQ(store().getString("ConfigKeysCount"), "CK_Versions:CK_JoySens:CK_Empty");
    EXPECT_EQ(store().getString("CK_Versions"), "12");
    EXPECT_EQ(store().getString("CK_JoySens"), "1.5");
    EXPECT_TRUE(store().hasKey("CK_Empty"));
    EXPECT_EQ(store().getString("CK_Empty"), "");
}

TEST_F(StoredCopy, RoundTripsIntoAMapReaderAfterTheScenesKeys) {
    remote::storeConfigKeys(store(), {{"Min time", {"60", "90"}}, {"Versions", {"12"}}, {"Empty", {}}});
    auto& reader = startReader(true, {{"Versions", {"3"}}});
    // Stored entries are appended after the scene's, in stored order, and duplicates stay. The
    // trip is not exact for a key without values: {} comes back as one empty value.
    const std::vector<configvals> expected = {
        {"Versions", {"3"}}, {"Min time", {"60", "90"}}, {"Versions", {"12"}}, {"Empty", {""}}};
    EXPECT_EQ(reader.configkeys, expected);
    EXPECT_EQ(reader.GetValueByKey("Versions", 0), "3") << "the scene's key wins";
    EXPECT_EQ(reader.GetValueByKey("Min time", 1), "90");
    EXPECT_EQ(reader.GetValueByKey("Empty", 0), "");
    EXPECT_FALSE(reader.readstate) << "loading the copy does not count as reading";
}

TEST_F(StoredCopy, EveryCkInAnEntryNameIsRemoved) {
    // The list splits at the colon into CK_aCK_b and CK_c. The value is fetched under the full
    // stored name, and the prefix is stripped afterwards, which turns CK_aCK_b into "ab".
    store().setString("ConfigKeysCount", "CK_aCK_b:CK_c");
    store().setString("CK_aCK_b", "1");
    auto& reader = startReader(true);
    ASSERT_EQ(reader.configkeys.size(), 2u);
    EXPECT_EQ(reader.configkeys[0], (configvals{"ab", {"1"}}));
    EXPECT_EQ(reader.configkeys[1], (configvals{"c", {""}})) << "a listed key missing from the store";
}

TEST_F(StoredCopy, ASingleStoredKeyIsReplacedByTheScenesList) {
    // With one key the stored list is just "CK_Versions", without a colon. Two entries are the
    // fewest that the tests here see loaded.
    remote::storeConfigKeys(store(), {{"Versions", {"12"}}});
    auto& reader = startReader(true, {{"JoySens", {"2"}}, {"Versions", {"7"}}});
    EXPECT_TRUE(reader.readstate);
    EXPECT_EQ(reader.configkeys.size(), 2u) << "the single stored key is not loaded";
    EXPECT_EQ(store().getString("ConfigKeysCount"), "CK_JoySens:CK_Versions");
    EXPECT_EQ(store().getString("CK_Versions"), "7");
}

TEST_F(StoredCopy, ASingleStoredKeyAndNoSceneKeysStoresNothing) {
    // Same store as in the test above, but with no scene keys to put in its place, so the old
    // entry must survive.
    remote::storeConfigKeys(store(), {{"Versions", {"12"}}});
    auto& reader = startReader(true);
    EXPECT_FALSE(reader.readstate);
    EXPECT_TRUE(reader.configkeys.empty());
    EXPECT_EQ(store().getString("ConfigKeysCount"), "CK_Versions");
}

TEST_F(StoredCopy, NoCopyOfflineStoresTheScenesListButAMapReaderDoesNot) {
    // Unlike the single-key case above, ConfigKeysCount is absent here, and a map reader then
    // leaves the store untouched.
    auto& map = startReader(true, {{"A", {"1"}}, {"B", {"2"}}});
    EXPECT_FALSE(map.readstate);
    EXPECT_FALSE(store().hasKey("ConfigKeysCount"));

    // This reader shares the store with the first one, so the check that nothing was stored has to
    // come before it.
    auto& offline = startReader(false, {{"A", {"1"}}, {"B", {"2"}}});
    EXPECT_TRUE(offline.readstate);
    EXPECT_EQ(store().getString("ConfigKeysCount"), "CK_A:CK_B");
}

TEST_F(StoredCopy, StartReadsTheConfigurationOnlyOnce) {
    remote::storeConfigKeys(store(), {{"A", {"1"}}, {"B", {"2"}}});
    auto& reader = startReader(true);
    // The frame has already run start once. Loading appends, so a second read would leave four
    // entries instead of two.
    reader.start();
    EXPECT_EQ(reader.configkeys.size(), 2u);
}

struct LookupCase {
    const char* key;
    int valnum;
    const char* expected;
    bool logsOutOfRange;
};

class Lookups : public StoredCopy, public ::testing::WithParamInterface<LookupCase> {};

TEST_P(Lookups, FollowTheOutOfRangeAndMissingKeyRules) {
    // Nothing is stored, so the list stays as given and "Empty" really has no values here, unlike
    // after a load from the store.
    auto& reader = startReader(true, {{"Versions", {"12"}},
                                      {"Min time", {"60", "90"}},
                                      {"Versions", {"99", "98"}},
                                      {"Empty", {}}});
    // Capturing begins after the reader has started, so messages from its start cannot affect the
    // check.
    engine::log::Capture log;
    EXPECT_EQ(reader.GetValueByKey(GetParam().key, GetParam().valnum), GetParam().expected);
    EXPECT_EQ(log.contains("configs valnum is out of range"), GetParam().logsOutOfRange);
}

// An index past the end gives the last value: "Min time" has two, so 2 yields "90". "Versions"
// stops at its first entry, so 5 yields "12" although a later entry has more values. A missing key
// or an entry without values gives empty text and logs nothing.
INSTANTIATE_TEST_SUITE_P(GetValueByKey, Lookups,
                         ::testing::Values(LookupCase{"Min time", 1, "90", false},
                                           LookupCase{"Min time", 0, "60", false},
                                           LookupCase{"Versions", 0, "12", false},  // first occurrence
                                           LookupCase{"Versions", 5, "12", true},
                                           LookupCase{"Versions", -1, "12", true},
                                           LookupCase{"Min time", 2, "90", true},
                                           LookupCase{"Missing", 0, "", false},
                                           LookupCase{"versions", 0, "", false},  // case-sensitive
                                           LookupCase{"Versions ", 0, "", false},  // nothing trimmed
                                           LookupCase{"Empty", 0, "", false}));

TEST_F(StoredCopy, NothingLoadedYetGivesEmptyTextAndNoServerTime) {
    // Built directly, without an engine or a frame, so start has not run and the list is empty.
    ExcelParser reader;
    EXPECT_EQ(reader.GetValueByKey("Versions", 0), "");
    EXPECT_EQ(reader.GetServTime(), "error");
}

}  // namespace
