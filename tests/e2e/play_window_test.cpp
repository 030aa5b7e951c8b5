// `airstrafe play` in a real window (Xvfb, Mesa llvmpipe): the bot plays a
// map while the window draws, and the saved frames show the HUD texts
// moving on and the map's geometry. Also the window options' errors and the
// run without a display.
#include "tests/common/HomePerTest.h"
#include "tests/e2e/PlayProgram.h"

#include <gtest/gtest.h>
#include <stb_image.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>

namespace {

constexpr int kNoWindow = 3;  // the program's "no window could be opened"
bool windowSkipped = false;

struct Image {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;
    std::uint32_t at(int x, int y) const {
        const std::size_t i =
            (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 3;
        return (std::uint32_t(rgb[i]) << 16) | (std::uint32_t(rgb[i + 1]) << 8) | rgb[i + 2];
    }
};

Image load(const std::string& path) {
    Image image;
    int channels = 0;
    unsigned char* data = stbi_load(path.c_str(), &image.width, &image.height, &channels, 3);
    if (!data) return image;
    image.rgb.assign(
        data, data + static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 3);
    stbi_image_free(data);
    return image;
}

// A rectangle in the HUD's 1920x1080 reference units, origin top left.
struct Area {
    int left, top, right, bottom;
};
constexpr Area kSecondsText{710, 30, 1210, 120};
constexpr Area kSpeedText{710, 120, 1210, 180};
// Between the HUD texts and the strafe buttons: only the 3D view.
constexpr Area kWorldBand{0, 200, 1920, 640};

template <typename Visit>
void forEachPixel(const Image& image, Area a, Visit visit) {
    const double s = image.width / 1920.0;
    for (int y = static_cast<int>(a.top * s); y < static_cast<int>(a.bottom * s); ++y)
        for (int x = static_cast<int>(a.left * s); x < static_cast<int>(a.right * s); ++x) visit(x, y);
}

bool near(std::uint32_t c, int r, int g, int b) {
    auto d = [](int x, int y) { return x > y ? x - y : y - x; };
    return d(int((c >> 16) & 0xff), r) <= 8 && d(int((c >> 8) & 0xff), g) <= 8 && d(int(c & 0xff), b) <= 8;
}

// The HUD's white text, or the speed readout's gain green and loss red
// (run/hud/SpeedTrend.h); nothing in the 3D view is this bright.
bool isText(std::uint32_t c) {
    return (((c >> 16) & 0xff) > 230 && ((c >> 8) & 0xff) > 230 && (c & 0xff) > 230) || near(c, 115, 255, 115) ||
           near(c, 255, 107, 97);
}

int textPixels(const Image& image, Area area) {
    int n = 0;
    forEachPixel(image, area, [&](int x, int y) { n += isText(image.at(x, y)); });
    return n;
}

// Pixels that are text in one shot and not in the other: the text changed,
// whatever the moving view behind it did.
int changedTextPixels(const Image& a, const Image& b, Area area) {
    int n = 0;
    forEachPixel(a, area, [&](int x, int y) { n += isText(a.at(x, y)) != isText(b.at(x, y)); });
    return n;
}

struct ColourCount {
    int sizeable = 0;         // colours on at least 1 % of the area
    double largestShare = 0;  // of the most common colour
};

// Flat-shaded faces give few colours, each over a large patch; edges and
// text add many tiny ones that say nothing about the geometry.
ColourCount coloursOf(const Image& image, Area area) {
    std::map<std::uint32_t, int> counts;
    int total = 0;
    forEachPixel(image, area, [&](int x, int y) {
        ++counts[image.at(x, y)];
        ++total;
    });
    ColourCount c;
    for (const auto& [colour, n] : counts) {
        c.sizeable += n * 100 >= total;
        c.largestShare = std::max(c.largestShare, static_cast<double>(n) / total);
    }
    return c;
}

e2e::Result botShot(const e2e::Workspace& ws, const std::string& png, int frame) {
    return e2e::play(
        ws, {"--map", "bhop_first", "--mode", "classic", "--bot", "--width", "640", "--height", "360",
             "--frame-time", "0.0166667", "--screenshot", png, "--after-frames", std::to_string(frame)});
}

std::string joined(const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& l : lines) s += l + '\n';
    return s;
}

// Two runs of the same deterministic bot run (fixed frame time), saved 2.5
// and 5 run seconds in: the clock and the speed have moved on.
TEST(PlayWindow, BotRunShowsChangingHudTextsOverTheMap) {
    e2e::Workspace ws;
    const std::string early = ws.file("early.png"), late = ws.file("late.png");
    const e2e::Result first = botShot(ws, early, 160);
    if (first.exitCode == kNoWindow) {
        windowSkipped = true;
        GTEST_SKIP() << "no window could be opened (run under xvfb-run)";
    }
    ASSERT_EQ(first.exitCode, 0) << joined(first.errLines);
    const e2e::Result second = botShot(ws, late, 310);
    ASSERT_EQ(second.exitCode, 0) << joined(second.errLines);

    const Image a = load(early), b = load(late);
    ASSERT_EQ(a.width, 640);
    ASSERT_EQ(a.height, 360);
    ASSERT_EQ(b.width, 640);
    ASSERT_EQ(b.height, 360);
    for (const Image* shot : {&a, &b}) {
        EXPECT_GT(textPixels(*shot, kSecondsText), 50) << "seconds text drawn";
        EXPECT_GT(textPixels(*shot, kSpeedText), 30) << "speed text drawn";
        // Sky, the deadly floor, lit tops and sides of the platforms.
        const ColourCount world = coloursOf(*shot, kWorldBand);
        EXPECT_GE(world.sizeable, 4);
        EXPECT_LT(world.largestShare, 0.8);
    }
    EXPECT_GT(changedTextPixels(a, b, kSecondsText), 40);
    EXPECT_GT(changedTextPixels(a, b, kSpeedText), 20);
}

TEST(PlayArguments, WindowOptionsAreCheckedAndNoDisplayIsExitThree) {
    e2e::Workspace ws;
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        const char* message;
    } const cases[] = {
        {{"--headless", "--screenshot", ws.file("x.png"), "--after-frames", "5"}, 2, "need the window"},
        {{"--headless", "--frame-time", "0.02"}, 2, "need the window"},
        {{"--screenshot", ws.file("x.png")}, 2, "--after-frames"},
        {{"--input", ws.file("none.txt")}, 2, "--input needs --headless"},
        {{"--after-frames", "5"}, 2, "--screenshot"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--map", "bhop_first"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const e2e::Result r = e2e::play(ws, args);
        SCOPED_TRACE(joined(c.args));
        EXPECT_EQ(r.exitCode, c.exitCode);
        EXPECT_NE(joined(r.errLines).find(c.message), std::string::npos) << joined(r.errLines);
    }

    const char* display = std::getenv("DISPLAY");
    const std::string saved = display ? display : "";
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    const e2e::Result r = e2e::play(ws, {"--map", "bhop_first", "--bot"});
    if (display) setenv("DISPLAY", saved.c_str(), 1);
    EXPECT_EQ(r.exitCode, kNoWindow);
    EXPECT_NE(joined(r.errLines).find("no display found"), std::string::npos) << joined(r.errLines);
}

}  // namespace

// The window test counts as skipped (exit 3) where no window can be opened.
int main(int argc, char** argv) {
    const testutil::HermeticHome programHome;
    ::testing::InitGoogleTest(&argc, argv);
    testutil::giveEachTestItsOwnHome();
    const int failed = RUN_ALL_TESTS();
    return failed == 0 && windowSkipped ? kNoWindow : failed;
}
