// `airstrafe economy simulate` as a program: its JSON adds up, a seed
// repeats a run, and bad arguments are refused.
#include "tests/prefs/RunCommand.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

using json = nlohmann::ordered_json;
using testutil::runAirstrafe;

TEST(EconomySimulate, CountsAddUpAndASeedRepeatsTheRun) {
    const testutil::CommandResult r = runAirstrafe({"economy", "simulate", "--case", "gloves", "--opens", "400", "--seed", "9"});
    ASSERT_EQ(r.exitCode, 0);
    // With exceptions turned off, output that is not JSON becomes a discarded value, so the next
    // assertion fails and prints the text instead of the test ending in a throw.
    const json j = json::parse(r.out, nullptr, false);
    ASSERT_TRUE(j.is_object()) << r.out;
    // The keys in the documented order.
    std::vector<std::string> keys;
    // Comparing the order works because `json` is the ordered variant here; the default nlohmann
    // object would hand the keys back sorted.
    for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"case", "opens", "classes", "items", "bp_paid"}));
    EXPECT_EQ(j["case"], "gloves");
    EXPECT_EQ(j["opens"], 400);
    long long classes = 0, items = 0, bp = 0;
    for (const char* c : {"points", "blue", "purple", "pink", "red"}) classes += j["classes"][c].get<long long>();
    for (auto& [name, n] : j["items"].items()) {
        items += n.get<long long>();
        // rfind with position 0 can only match at the start, so this is a prefix test.
        EXPECT_TRUE(name.rfind("gloves_", 0) == 0 || name.rfind("points", 0) == 0) << name;
        // The amount is rebuilt from the item names: two points10 and one points35 would make 2 *
        // 10 + 35 = 55.
        if (name == "points10") bp += 10 * n.get<long long>();
        if (name == "points35") bp += 35 * n.get<long long>();
        if (name == "points50") bp += 50 * n.get<long long>();
    }
    EXPECT_EQ(classes, 400);
    EXPECT_EQ(items, 400);
    EXPECT_EQ(j["bp_paid"], bp);

    // The case is given by number this time, and the whole output must still match, so "2" has to
    // be reported as "gloves" too.
    const testutil::CommandResult again = runAirstrafe({"economy", "simulate", "--case", "2", "--opens", "400", "--seed", "9"});
    EXPECT_EQ(again.out, r.out);
}

TEST(EconomySimulate, BadArgumentsAreRefused) {
    EXPECT_EQ(runAirstrafe({"economy", "simulate", "--case", "swords", "--opens", "10"}).exitCode, 2);
    // Leaving out --opens is an error, not a run with a default count.
    EXPECT_NE(runAirstrafe({"economy", "simulate", "--case", "knife"}).exitCode, 0);
    EXPECT_NE(runAirstrafe({"economy", "simulate", "--case", "knife", "--opens", "-3"}).exitCode, 0);
    EXPECT_EQ(runAirstrafe({"economy", "simulate", "--help"}).exitCode, 0);
}
