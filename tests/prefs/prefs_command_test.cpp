/*
 * Runs the airstrafe prefs subcommands against a temporary store file and checks their exit codes
 * and printed output. Values pass from one run to the next through that file, so a get or dump
 * proves what an earlier set or delete saved. Exit code 0 means success, 1 a missing key or a
 * store that cannot be opened, and 2 wrong usage.
 */
#include "tests/prefs/RunCommand.h"
#include "tests/common/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>

using testutil::runAirstrafe;

namespace {

class PrefsCommand : public ::testing::Test {
protected:
    testutil::CommandResult run(std::vector<std::string> args) {
        // The global part goes in front of the caller's arguments, so {"get", "rank"} runs as
        // prefs --store PATH get rank.
        args.insert(args.begin(), {"prefs", "--store", store_});
        return runAirstrafe(args);
    }
    testutil::TempDir dir_;
    std::string store_ = dir_.file("prefs.sqlite");
};

}  // namespace

TEST_F(PrefsCommand, SetGetDumpAndDelete) {
    EXPECT_EQ(run({"set", "bpoints", "int", "-42"}).exitCode, 0);
    EXPECT_EQ(run({"set", "bhop_blocks", "float", "12.34"}).exitCode, 0);
    EXPECT_EQ(run({"set", "nickname", "string", "a b"}).exitCode, 0);
    EXPECT_EQ(run({"set", "knives_slotsID", "intarray", "1, 0,-7"}).exitCode, 0);

    EXPECT_EQ(run({"get", "bpoints"}).out, "-42\n");
    EXPECT_EQ(run({"get", "bhop_blocks"}).out, "12.34\n");
    EXPECT_EQ(run({"get", "nickname"}).out, "a b\n");
    // get prints an array as its stored text: marker 01, then 1, 0 and -7 (F9 FF FF FF), 13 bytes
    // in 20 characters. The space after the comma in the input is accepted.
    EXPECT_EQ(run({"get", "knives_slotsID"}).out, "AQEAAAAAAAAA+f///w==\n");

    auto dump = run({"dump"});
    ASSERT_EQ(dump.exitCode, 0);
    auto doc = nlohmann::json::parse(dump.out);
    EXPECT_EQ(doc["bpoints"], (nlohmann::json{{"type", "int"}, {"value", -42}}));
    EXPECT_EQ(doc["bhop_blocks"]["type"], "float");
    EXPECT_FLOAT_EQ(doc["bhop_blocks"]["value"].get<float>(), 12.34f);
    EXPECT_EQ(doc["nickname"], (nlohmann::json{{"type", "string"}, {"value", "a b"}}));
    EXPECT_EQ(doc["knives_slotsID"]["ints"], (nlohmann::json{1, 0, -7}));
    // An array is stored as a string, and dump adds "ints" beside it; "a b" is no encoded array,
    // so it gets none.
    EXPECT_FALSE(doc["nickname"].contains("ints"));

    EXPECT_EQ(run({"delete", "bpoints"}).exitCode, 0);
    EXPECT_EQ(run({"get", "bpoints"}).exitCode, 1);
    EXPECT_FALSE(nlohmann::json::parse(run({"dump"}).out).contains("bpoints"));
}

TEST_F(PrefsCommand, MissingKeysGiveOneAndBadUsageTwoWithoutTouchingTheStore) {
    // The bad set commands below aim at this key, so reading 5 at the end shows that none of them
    // changed it. 99999999999 is refused for exceeding the int range rather than being cut to fit.
    ASSERT_EQ(run({"set", "rank", "int", "5"}).exitCode, 0);
    const std::pair<std::vector<std::string>, int> cases[] = {
        {{"get", "missing"}, 1},
        {{"delete", "missing"}, 1},
        {{"get"}, 2},
        {{}, 2},
        {{"frobnicate"}, 2},
        {{"set", "rank", "bool", "1"}, 2},
        {{"set", "rank", "int", "1.5"}, 2},
        {{"set", "rank", "int", "99999999999"}, 2},
        {{"set", "rank", "float", "1,5"}, 2},
        {{"set", "rank", "float", "nan"}, 2},
        {{"set", "rank", "intarray", "1,,2"}, 2},
        {{"set", "rank"}, 2},
    };
    for (const auto& [args, code] : cases) {
        std::string shown;
        for (const auto& a : args) shown += a + " ";
        EXPECT_EQ(run(args).exitCode, code) << shown;
    }
    EXPECT_EQ(run({"get", "rank"}).out, "5\n");
    EXPECT_EQ(runAirstrafe({"prefs", "--help"}).exitCode, 0);
}

TEST_F(PrefsCommand, TheEnvironmentPicksTheDefaultStore) {
    setenv("AIRSTRAFE_PREFS", store_.c_str(), 1);
    // Calls runAirstrafe directly because run() would add --store and hide the variable.
    EXPECT_EQ(runAirstrafe({"prefs", "set", "rank", "int", "3"}).exitCode, 0);
    unsetenv("AIRSTRAFE_PREFS");
    // Reads the same file through --store with the variable gone, which proves where the value was
    // written.
    EXPECT_EQ(run({"get", "rank"}).out, "3\n");
}

// A store file that cannot be opened is an error, never shown as an empty
// store (dump used to print {} and exit 0).
TEST_F(PrefsCommand, AStoreThatCannotBeOpenedIsAnErrorNotAnEmptyStore) {
    std::filesystem::create_directories(store_);  // the path is a folder
    const std::vector<std::string> cases[] = {{"dump"}, {"get", "rank"}, {"delete", "rank"}, {"set", "rank", "int", "1"}};
    for (const auto& args : cases) {
        const auto r = run(args);
        EXPECT_EQ(r.exitCode, 1) << args[0];
        // Exit code 1 is also what a missing key gives; for dump, the empty output rules out a
        // printed {}.
        EXPECT_TRUE(r.out.empty()) << args[0] << ": " << r.out;
    }
    EXPECT_TRUE(std::filesystem::is_directory(store_));
}
