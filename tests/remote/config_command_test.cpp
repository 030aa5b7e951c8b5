// `airstrafe config` as a program: limits give a clear error, not gigabytes
// of memory or a wait that never ends.
#include "remote/ConfigParser.h"
#include "tests/common/TempDir.h"
#include "tests/prefs/RunCommand.h"

#include <gtest/gtest.h>

#include <fstream>

TEST(ConfigCommand, AFileBeyondTheSizeLimitIsRefusedBeforeReading) {
    testutil::TempDir dir;
    const std::string path = dir.file("huge.bcf");
    std::ofstream(path, std::ios::binary) << std::string(50 * 1024 * 1024, ':');
    const auto r = testutil::runAirstrafe({"config", "parse", path});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.out.empty());
}

TEST(ConfigCommand, TimeOutsOutOfRangeAreUsageErrors) {
    for (const char* t : {"1e300", "0", "-1", "nan"}) {
        SCOPED_TRACE(t);
        EXPECT_EQ(testutil::runAirstrafe({"config", "fetch", "http://127.0.0.1:9/", "--timeout", t}).exitCode, 2);
    }
}
