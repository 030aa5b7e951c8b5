// Each test starts in an empty home folder of its own, and a
// fixture lookup that finds nothing ends the test with its message.
#include "platform/engine/Paths.h"
#include "tests/common/Found.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

// Two tests, in one process or two: each finds the data folder empty and
// leaves a mark the other would see in a shared one; in one process the
// earlier test's home is gone by the time the next starts.
void expectAnEmptyHomeThenMarkIt(const std::string& mark) {
    static fs::path earlierHome;
    const fs::path home = env("HOME");
    ASSERT_FALSE(home.empty());
    if (!earlierHome.empty()) {
        EXPECT_FALSE(fs::exists(earlierHome)) << earlierHome << " outlived its test";
    }
    earlierHome = home;
    EXPECT_EQ(home.parent_path(), fs::temp_directory_path()) << home;
    EXPECT_EQ(env("XDG_DATA_HOME"), (home / ".local/share").string());
    EXPECT_EQ(env("XDG_CONFIG_HOME"), (home / ".config").string());
    EXPECT_EQ(env("XDG_CACHE_HOME"), (home / ".cache").string());
    const fs::path data = engine::userDataDir();
    EXPECT_EQ(data, home / ".local/share/airstrafe");
    EXPECT_TRUE(fs::is_empty(data)) << data << " holds an earlier test's files";
    std::ofstream(data / mark) << "here\n";
}

TEST(HermeticHome, FirstTestFindsAnEmptyDataFolder) {
    expectAnEmptyHomeThenMarkIt("first");
}
TEST(HermeticHome, SecondTestFindsAnEmptyDataFolder) {
    expectAnEmptyHomeThenMarkIt("second");
}

TEST(FoundLookup, ANullLookupFailsTheTestWithItsMessageAndEndsIt) {
    EXPECT_NONFATAL_FAILURE(
        {
            try {
                testutil::found(static_cast<int*>(nullptr), "no object at menuCanvas/missing");
                ADD_FAILURE() << "went on after the failed lookup";
            } catch (const testutil::LookupFailed& e) {
                EXPECT_STREQ(e.what(), "no object at menuCanvas/missing");
            }
        },
        "no object at menuCanvas/missing");
    int value = 7;
    EXPECT_EQ(&testutil::found(&value, "unused"), &value);
}

}  // namespace
