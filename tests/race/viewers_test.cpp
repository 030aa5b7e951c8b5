// A host watched by 30 viewer processes on one airstrafe-server: it keeps
// its room for the whole run (its samples go out once per step for all
// viewers, so the flood limit never sees more from it), and every viewer
// ends holding the host's clock.
#include "tests/common/TempDir.h"
#include "tests/race/BotProcesses.h"

#include <gtest/gtest.h>

using namespace racetest;

TEST(Viewers, AHostKeepsThirtyViewersForItsWholeRunAndEachHasItsClock) {
    constexpr int kViewers = 30;
    testutil::TempDir folder;
    ServerProcess server(folder.path().string());
    ASSERT_TRUE(server.running());
    const std::string settings = server.writeSettings(folder.path().string());
    const std::string dir = folder.path().string();

    BotRun host = startBot(dir, settings, "hoster", {"--mode", "host", "--max-seconds", "90"});
    ASSERT_TRUE(waitForLog(host, "rooms: entered room"));
    std::vector<BotRun> viewers;
    for (int i = 0; i < kViewers; ++i)
        viewers.push_back(startBot(dir, settings, "watcher" + std::to_string(i), {"--mode", "viewer", "--max-seconds", "180"}));

    const BotResult rh = finish(host);
    ASSERT_EQ(rh.exitCode, 0) << rh.log;
    EXPECT_EQ(rh.log.find("breaking its rules"), std::string::npos) << "the host was thrown out";
    ASSERT_TRUE(rh.summary["finished"].get<bool>()) << rh.summary.dump();
    EXPECT_NE(rh.log.find("watches (" + std::to_string(kViewers) + ")"), std::string::npos)
        << "not every viewer registered in time";
    const double hostTime = rh.summary["time"].get<double>();
    int withClock = 0;
    for (const BotRun& v : viewers) {
        const BotResult r = finish(v);
        SCOPED_TRACE(v.name + " " + r.summary.dump());
        ASSERT_EQ(r.exitCode, 0) << r.log;
        EXPECT_EQ(r.log.find("breaking its rules"), std::string::npos);
        ASSERT_TRUE(r.summary["watched"].is_object());
        EXPECT_EQ(r.summary["watched"]["nickname"], "hoster");
        EXPECT_NEAR(r.summary["watched"]["clock"].get<double>(), hostTime, 0.5);
        withClock += std::abs(r.summary["watched"]["clock"].get<double>() - hostTime) <= 0.5;
    }
    std::printf("host time %.2f s; %d of %d viewers hold it within 0.5 s\n", hostTime, withClock, kViewers);
}
