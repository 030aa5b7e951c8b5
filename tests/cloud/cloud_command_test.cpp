// `airstrafe cloud save|load` as a player runs it, against the built-in
// backend of a fresh data folder.
#include "tests/common/ProgramRun.h"
#include "tests/common/TempDir.h"
#include "tests/prefs/RunCommand.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

using nlohmann::json;

using CloudRun = testutil::ProgramOutput;

class CloudCommand : public ::testing::Test {
protected:
    void SetUp() override {
        // A data folder of our own: the built-in server, its secrets and the account live there.
        for (const char* v : {"XDG_DATA_HOME", "XDG_CONFIG_HOME"}) setenv(v, home_.file(v).c_str(), 1);
        for (const char* v : {"AIRSTRAFE_CONFIG_URL", "AIRSTRAFE_CLOUD_SAVE_URL", "AIRSTRAFE_SETTINGS",
                              "AIRSTRAFE_PREFS", "AIRSTRAFE_CLOUD_SAVE_KEY"})
            unsetenv(v);
    }

    CloudRun cloud(const std::vector<std::string>& args) {
        testutil::ProgramCall call;
        call.args = {AIRSTRAFE_PROGRAM, "cloud"};
        call.args.insert(call.args.end(), args.begin(), args.end());
        call.errFile = home_.file("stderr.txt");
        return testutil::runProgram(call);
    }

    testutil::TempDir home_;
};

const std::vector<std::string> kKeys = {"bpoints",        "rank",           "CasesI_count",     "CasesII_count",
                                        "CasesIII_count", "CasesIV_count",  "curr_invID",       "curr_invSlot",
                                        "invKnives_count", "knives_slotsID", "curr_invIDGloves", "curr_invSlotGloves",
                                        "invGloves_count", "gloves_slotsID"};

// Checks the one JSON line and the captions; returns the line.
json checkOutput(const CloudRun& r, const std::string& action) {
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
    const json line = json::parse(r.out, nullptr, false);
    EXPECT_TRUE(line.is_object()) << r.out;
    if (!line.is_object()) return line;
    EXPECT_EQ(r.out.rfind("{\"action\": \"" + action + "\", \"steps\": 14, \"errors\": ", 0), 0u) << r.out;
    EXPECT_EQ(line.at("steps"), 14);
    const int errors = line.at("errors").get<int>();
    EXPECT_EQ(r.exitCode, errors == 0 ? 0 : 1) << r.err;
    // The values in transfer order, each a text.
    std::vector<std::string> keys;
    const std::string values = r.out.substr(r.out.find("\"values\""));
    for (const auto& k : kKeys) EXPECT_NE(values.find("\"" + k + "\": \""), std::string::npos) << k;
    for (std::size_t i = 1; i < kKeys.size(); ++i)
        EXPECT_LT(values.find("\"" + kKeys[i - 1] + "\""), values.find("\"" + kKeys[i] + "\"")) << kKeys[i];
    // Captions 0/14 .. 14/14 on stderr, in order.
    std::size_t at = 0;
    for (int i = 0; i <= 14; ++i) {
        const std::string caption = std::to_string(i) + "/14\n";
        const std::size_t found = r.err.find(caption, at);
        EXPECT_NE(found, std::string::npos) << caption << r.err;
        if (found != std::string::npos) at = found + caption.size();
    }
    return line;
}

TEST_F(CloudCommand, SaveAndLoadPrintTheirCaptionsAndOneLineWithTheFourteenValues) {
    const std::string storeA = home_.file("a.sqlite");
    const std::string storeB = home_.file("b.sqlite");
    ASSERT_EQ(testutil::runAirstrafe({"prefs", "--store", storeA, "set", "bpoints", "int", "321"}).exitCode, 0);
    // Both inventories as the menu seeds them: an empty text is no item list
    // and a signed-in load would keep (and count) it.
    for (const char* inventory : {"knives_slotsID", "gloves_slotsID"})
        ASSERT_EQ(testutil::runAirstrafe({"prefs", "--store", storeA, "set", inventory, "intarray", "1,0,0"}).exitCode, 0);
    const CloudRun save = cloud({"save", "--store", storeA, "--sign-in-timeout", "3"});
    const json saved = checkOutput(save, "save");
    ASSERT_TRUE(saved.is_object());
    EXPECT_EQ(saved["values"]["bpoints"], "321");

    const CloudRun load = cloud({"load", "--store", storeB, "--sign-in-timeout", "3"});
    const json loaded = checkOutput(load, "load");
    ASSERT_TRUE(loaded.is_object());
    if (saved["errors"] == 0 && loaded["errors"] == 0) {
        // Signed in: the fresh store now holds the saved values.
        EXPECT_EQ(loaded["values"], saved["values"]);
    } else {
        // The provider did not sign in: nothing travelled, the fresh store kept its own.
        EXPECT_EQ(saved["errors"], 14);
        EXPECT_NE(save.err.find("not signed in"), std::string::npos) << save.err;
        EXPECT_EQ(loaded["values"]["bpoints"], "0");
    }
}

TEST_F(CloudCommand, HelpAndMissingActionAreClear) {
    const auto help = testutil::runAirstrafe({"cloud", "save", "--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("--store"), std::string::npos);
    EXPECT_NE(testutil::runAirstrafe({"cloud"}).exitCode, 0);
}

}  // namespace
