// `airstrafe` with no command in a real window (Xvfb, Mesa llvmpipe): the
// game starts at the launch scene, shows the sign-in scene, and two seconds
// later the menu, at any window shape; --page opens a menu page at once.
#include <sys/wait.h>

#include <gtest/gtest.h>
#include <stb_image.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tests/common/HomePerTest.h"
#include "tests/common/ProgramRun.h"
#include "tests/common/TempDir.h"

namespace {

constexpr int kNoWindow = 3;  // the program's "no window could be opened"
bool windowSkipped = false;

struct Image {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;
    const std::uint8_t* at(int x, int y) const {
        return &rgb[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 3];
    }
};

Image load(const std::string& path) {
    Image image;
    int channels = 0;
    unsigned char* data = stbi_load(path.c_str(), &image.width, &image.height, &channels, 3);
    if (!data) return image;
    image.rgb.assign(data, data + static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 3);
    stbi_image_free(data);
    return image;
}

struct GameRun {
    int exitCode = -1;
    std::string err;
};

GameRun game(const testutil::TempDir& dir, const std::vector<std::string>& args) {
    testutil::ProgramCall call;
    call.unsetEnv = {"AIRSTRAFE_CONFIG_URL", "AIRSTRAFE_SETTINGS", "AIRSTRAFE_PREFS"};
    call.env = {{"XDG_DATA_HOME", dir.file("data")}, {"XDG_CONFIG_HOME", dir.file("config")}};
    call.args = {AIRSTRAFE_PROGRAM};
    call.args.insert(call.args.end(), args.begin(), args.end());
    call.errFile = dir.file("stderr.txt");
    const testutil::ProgramOutput o = testutil::runProgram(call);
    return {o.exitCode, o.err};
}

// The share of pixels in a reference-unit box (1920 x 1080, fitted into the
// image keeping its shape) that are the menu's accent orange.
double accentShare(const Image& image, float left, float top, float right, float bottom) {
    const float scale = std::min(image.width / 1920.0f, image.height / 1080.0f);
    const float ox = (image.width - 1920.0f * scale) * 0.5f, oy = (image.height - 1080.0f * scale) * 0.5f;
    int hits = 0, total = 0;
    for (int y = static_cast<int>(oy + top * scale); y < static_cast<int>(oy + bottom * scale); ++y)
        for (int x = static_cast<int>(ox + left * scale); x < static_cast<int>(ox + right * scale); ++x) {
            const std::uint8_t* p = image.at(x, y);
            hits += p[0] > 200 && p[1] > 130 && p[1] < 200 && p[2] < 90;
            ++total;
        }
    return total ? static_cast<double>(hits) / total : 0.0;
}

// The "Classic" button of the main page (accent coloured), in reference units.
double classicButtonShare(const Image& image) { return accentShare(image, 130, 280, 630, 364); }

std::vector<std::string> shotArgs(const std::string& png, int frame, int width, int height) {
    return {"--width", std::to_string(width), "--height", std::to_string(height), "--frame-time", "0.0166667",
            "--screenshot", png, "--after-frames", std::to_string(frame)};
}

TEST(GameWindow, StartsAtSignInAndReachesTheMenuAtAnyShape) {
    testutil::TempDir dir;
    const std::string signIn = dir.file("signin.png");
    const GameRun first = game(dir, shotArgs(signIn, 20, 640, 360));
    if (first.exitCode == kNoWindow) {
        windowSkipped = true;
        GTEST_SKIP() << "no window could be opened (run under xvfb-run)";
    }
    ASSERT_EQ(first.exitCode, 0) << first.err;
    EXPECT_NE(first.err.find("loaded \"auth\""), std::string::npos) << first.err;
    const Image a = load(signIn);
    ASSERT_EQ(a.width, 640);
    EXPECT_LT(classicButtonShare(a), 0.05) << "no menu yet while signing in";

    // Two seconds of sign-in at 60 frames a second, then the menu: in a
    // wide window and in a square-ish one, with bars.
    for (const auto& [w, h] : {std::pair{640, 360}, std::pair{600, 600}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        const std::string menu = dir.file("menu.png");
        const GameRun r = game(dir, shotArgs(menu, 150, w, h));
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_NE(r.err.find("loaded \"menu\""), std::string::npos) << r.err;
        const Image b = load(menu);
        ASSERT_EQ(b.width, w);
        EXPECT_GT(classicButtonShare(b), 0.5) << "the main page's Classic button";
    }
}

TEST(GameWindow, PageOptionOpensAMenuPage) {
    testutil::TempDir dir;
    std::vector<std::string> args = shotArgs(dir.file("stats.png"), 3, 640, 360);
    args.insert(args.end(), {"--page", "statistics"});
    const GameRun r = game(dir, args);
    if (r.exitCode == kNoWindow) {
        windowSkipped = true;
        GTEST_SKIP() << "no window could be opened (run under xvfb-run)";
    }
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const Image image = load(dir.file("stats.png"));
    EXPECT_LT(classicButtonShare(image), 0.05) << "the main page is hidden";
    EXPECT_GT(accentShare(image, 1270, 140, 1550, 200), 0.5) << "the statistics' Classic switch";

    const GameRun bad = game(dir, {"--page", "nowhere"});
    EXPECT_EQ(bad.exitCode, 2);
}

}  // namespace

// The window tests count as skipped (exit 3) where no window can be opened.
int main(int argc, char** argv) {
    const testutil::HermeticHome programHome;
    ::testing::InitGoogleTest(&argc, argv);
    testutil::giveEachTestItsOwnHome();
    const int failed = RUN_ALL_TESTS();
    return failed == 0 && windowSkipped ? kNoWindow : failed;
}
