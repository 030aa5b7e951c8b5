// Real programs on one airstrafe-server: a host watched by 30 viewer
// processes keeps its room for the whole run (its samples go out once per
// step for all viewers, so the flood limit never sees more from it) and
// every viewer ends holding the host's clock; a locked race refuses a
// client with the wrong password, takes one with the right one, and its
// password shows nowhere (`rooms list`, logs).
#include "tests/common/ProgramRun.h"
#include "tests/common/TempDir.h"
#include "tests/race/BotProcesses.h"

#include <gtest/gtest.h>

#include <cstdio>

using namespace racetest;

namespace {
std::string runOutput(const std::string& command) { return testutil::runShell(command).out; }
}  // namespace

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

TEST(LockedRace, TheRightPasswordJoinsTheWrongOneIsRefusedAndNoneIsShown) {
    testutil::TempDir folder;
    ServerProcess server(folder.path().string());
    ASSERT_TRUE(server.running());
    const std::string settings = server.writeSettings(folder.path().string());
    const std::string dir = folder.path().string();
    auto racer = [&](const std::string& name, const std::string& password, const char* seconds) {
        return startBot(dir, settings, name,
                        {"--mode", "race", "--room", "club", "--password", password, "--max-seconds", seconds}, false);
    };
    BotRun owner = racer("owner", "s3cret", "25");
    ASSERT_TRUE(waitForLog(owner, "rooms: entered room"));

    const std::string list = runOutput(std::string(AIRSTRAFE_PROGRAM) + " rooms list --server 127.0.0.1:" +
                                       std::to_string(server.roomsPort()) + " 2>/dev/null");
    const auto rooms = nlohmann::json::parse(list, nullptr, false);
    ASSERT_TRUE(rooms.is_array() && rooms.size() == 1) << list;
    EXPECT_EQ(rooms[0]["name"], "test_club");
    EXPECT_EQ(rooms[0]["locked"], true);
    EXPECT_EQ(rooms[0]["map"], "bhop_first:bhop_first");

    BotRun guesser = racer("guesser", "secret", "8");
    BotRun friend_ = racer("friend", "s3cret", "8");
    const BotResult rg = finish(guesser), rf = finish(friend_), ro = finish(owner);
    EXPECT_NE(rg.log.find("wrong password"), std::string::npos) << rg.log;
    EXPECT_EQ(rg.log.find("rooms: entered room"), std::string::npos);
    EXPECT_NE(rf.log.find("rooms: entered room \"test_club\" with 2 players"), std::string::npos) << rf.log;
    EXPECT_EQ(rf.summary["room"], "test_club");
    for (const std::string& text : {list, rg.log, rf.log, ro.log})
        EXPECT_EQ(text.find("s3cret"), std::string::npos);
}
