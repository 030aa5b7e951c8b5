// The game window (Xvfb, Mesa llvmpipe) joins the configured room service
// from the menu: with --join viewer it hosts the map's online room, presses
// "Watch" and watches a headless bot host in another process, whose
// broadcast handler counts it in. Without a display the test skips itself.
#include "tests/common/HomePerTest.h"
#include "tests/common/TempDir.h"
#include "tests/race/BotProcesses.h"

#include <gtest/gtest.h>
#include <stb_image.h>

#include <cstdint>
#include <filesystem>

using namespace racetest;

namespace {
constexpr int kNoWindow = 3;  // the program's "no window could be opened"
bool windowSkipped = false;

struct Shares {
    double black = 0.0, red = 0.0;  // of all pixels: the loading cover, the map's deadly floor
};

Shares colourShares(const std::string& png) {
    int w = 0, h = 0, channels = 0;
    unsigned char* data = stbi_load(png.c_str(), &w, &h, &channels, 3);
    Shares s;
    if (!data) return s;
    const std::size_t n = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
    std::size_t black = 0, red = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t* p = data + i * 3;
        black += p[0] < 20 && p[1] < 20 && p[2] < 20;
        red += p[0] > 180 && p[1] < 90 && p[2] < 90;
    }
    stbi_image_free(data);
    s.black = static_cast<double>(black) / static_cast<double>(n);
    s.red = static_cast<double>(red) / static_cast<double>(n);
    return s;
}
}  // namespace

TEST(WindowJoin, TheWindowWatchesABotHostFromTheMenu) {
    testutil::TempDir dir;
    const std::string folder = dir.path().string();
    ServerProcess server(folder);
    ASSERT_TRUE(server.running());
    const std::string settings = server.writeSettings(folder);
    BotRun host = startBot(folder, settings, "hoster", {"--mode", "host", "--max-seconds", "25"});
    ASSERT_TRUE(waitForLog(host, "rooms: entered room"));
    std::filesystem::create_directories(folder + "/window");
    const std::string shot = folder + "/viewer.png";
    BotRun window = startProgram(folder, settings, "window",
                                 {"--store", folder + "/window/window.prefs", "--join", "viewer", "--map", "bhop_first",
                                  "--width", "640", "--height", "360", "--screenshot", shot, "--after-seconds", "12"});
    const BotResult rw = finish(window);
    const BotResult rh = finish(host);
    if (rw.exitCode == kNoWindow) {
        windowSkipped = true;
        GTEST_SKIP() << "no window could be opened (run under xvfb-run)";
    }
    ASSERT_EQ(rw.exitCode, 0) << rw.log;
    ASSERT_EQ(rh.exitCode, 0) << rh.log;
    // In the host's room, then a viewer there after pressing "Watch".
    EXPECT_EQ(count(rw.log, "rooms: entered room \"bhop_first\" with 2 players"), 2) << rw.log;
    EXPECT_NE(rw.log.find("window: switched to watching"), std::string::npos);
    EXPECT_NE(rw.log.find("appearance: hoster holds weapon"), std::string::npos);
    // The host counted the window's viewer in.
    EXPECT_NE(rh.log.find(" watches (1)"), std::string::npos) << rh.log;
    // The view is the viewer's camera in the map, not the loading cover.
    ASSERT_TRUE(std::filesystem::exists(shot));
    const Shares shares = colourShares(shot);
    EXPECT_LT(shares.black, 0.3);
    EXPECT_GT(shares.red, 0.01);
}

// Counts as skipped (exit 3) where no window can be opened.
int main(int argc, char** argv) {
    const testutil::HermeticHome programHome;
    ::testing::InitGoogleTest(&argc, argv);
    testutil::giveEachTestItsOwnHome();
    const int failed = RUN_ALL_TESTS();
    return failed == 0 && windowSkipped ? kNoWindow : failed;
}
