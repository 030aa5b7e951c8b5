// The sim script: every bad field is named, and a good script runs the real
// controller.
#include "run/sim/SimRun.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sstream>

using namespace run::sim;

namespace {
// The parser tests hand JSON text to parseSimScript, which returns either a SimScript or a
// SimScriptError, and check which one they hold before reading it. An error's field is the path to
// the bad value, such as colliders[0].size[0], and is empty when the text cannot be parsed at all.
// The limit tests try sizes at and just past the maximum, and the last test passes an accepted
// script to runSim and reads its output back as one JSON object per line. A BadCase pairs a script
// with the path it must be blamed on.
struct BadCase {
    const char* script;
    const char* field;
};
}  // namespace

class BadScript : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadScript, NamesTheField) {
    auto r = parseSimScript(GetParam().script);
    // std::get throws on the wrong alternative, so the test has to stop here if the script was
    // accepted.
    ASSERT_TRUE(std::holds_alternative<SimScriptError>(r));
    EXPECT_EQ(std::get<SimScriptError>(r).field, GetParam().field) << std::get<SimScriptError>(r).text();
}

// The field is empty for "{", which ends too soon, and for 1e400, which overflows a double during
// parsing. "[]" parses but is no object, so the script itself is named. A misspelt key such as
// "speeed" is an error under its own name and is not ignored. Frame 9 lies outside a run of 5
// frames. 1e39 fits a double but not a float, whose largest value is about 3.4e38, and 99999999999
// does not fit a 32-bit int.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadScript,
    ::testing::Values(BadCase{"{", ""}, BadCase{"[]", "script"}, BadCase{"{}", "frames"},
                      BadCase{R"({"frames": 1.5})", "frames"}, BadCase{R"({"frames": 5, "mode": "fast"})", "mode"},
                      BadCase{R"({"frames": 5, "dt": 0})", "dt"}, BadCase{R"({"frames": 5, "speeed": 1})", "speeed"},
                      BadCase{R"({"frames": 5, "start": {"position": [1, 2]}})", "start.position"},
                      BadCase{R"({"frames": 5, "colliders": [{"type": "box", "center": [0,0,0]}]})", "colliders[0].size"},
                      BadCase{R"({"frames": 5, "colliders": [{"type": "box", "center": [0,0,0], "size": [1,0,1]}]})",
                              "colliders[0].size"},
                      BadCase{R"({"frames": 5, "colliders": [{"type": "box", "center": [0,0,0], "size": [1,1,1],
                                  "dest": {"position": [0,0,0]}}]})", "colliders[0].dest"},
                      BadCase{R"({"frames": 5, "input": [{"frame": 9, "press": "left"}]})", "input[0].frame"},
                      BadCase{R"({"frames": 5, "input": [{"frame": 1, "press": "left", "jump": true}]})", "input[0]"},
                      BadCase{R"({"frames": 5, "input": [{"frame": 1, "axis": 2}]})", "input[0].axis"},
                      BadCase{R"({"frames": 5, "input": [{"frame": 1, "touch": {"id": 1, "phase": "x", "x": 0, "y": 0}}]})",
                              "input[0].touch.phase"},
                      // Numbers beyond a double, a float or an int: an error, never an abort or a cast
                      // that makes infinities.
                      // A key with a line break (found by the fuzzer) keeps the message on one line.
                      BadCase{R"({"frames": 5, "a\nb": 1})", "a\\x0ab"},
                      BadCase{R"({"frames": 1e400})", ""},
                      BadCase{R"({"frames": 5, "start": {"position": [1e39, 0, 0]}})", "start.position[0]"},
                      BadCase{R"({"frames": 5, "start": {"speed": -1e39}})", "start.speed"},
                      BadCase{R"({"frames": 5, "colliders": [{"type": "box", "center": [0,0,0], "size": [1e39,1,1]}]})",
                              "colliders[0].size[0]"},
                      BadCase{R"({"frames": 5, "screen": [1e12, 100]})", "screen[0]"},
                      BadCase{R"({"frames": 5, "screen": [20000, 100]})", "screen"},
                      BadCase{R"({"frames": 5, "prefs": {"rank": 99999999999}})", "prefs.rank"},
                      BadCase{R"({"frames": 5, "prefs": {"sens": 1e39}})", "prefs.sens"},
                      BadCase{R"({"frames": 5, "input": [{"frame": 1, "touch": {"id": 1, "phase": "began", "x": 1e39, "y": 0}}]})",
                              "input[0].touch.x"}));

TEST(SimScriptLimits, TooManyBoxesOrEventsAreRefused) {
    nlohmann::json boxes = nlohmann::json::array();
    // The <= makes one box more than the limit allows.
    for (std::size_t i = 0; i <= kMaxSimColliders; ++i)
        boxes.push_back({{"type", "box"}, {"center", {0, 0, 0}}, {"size", {1, 1, 1}}});
    auto r = parseSimScript(nlohmann::json{{"frames", 5}, {"colliders", boxes}}.dump());
    ASSERT_TRUE(std::holds_alternative<SimScriptError>(r));
    EXPECT_EQ(std::get<SimScriptError>(r).field, "colliders");

    boxes.erase(boxes.begin());  // exactly at the limit: fine
    EXPECT_TRUE(std::holds_alternative<SimScript>(parseSimScript(nlohmann::json{{"frames", 5}, {"colliders", boxes}}.dump())));

    // Reading stops one byte past the limit, so endless input cannot fill memory.
    std::istringstream endless(std::string(kMaxSimScriptBytes + 5 * 65536, ' '));
    // The one byte past the limit lets the parser tell a text that is too long from one that just
    // fits.
    EXPECT_EQ(readScriptText(endless).size(), kMaxSimScriptBytes + 1);
    std::istringstream small(R"({"frames": 1})");
    EXPECT_EQ(readScriptText(small), R"({"frames": 1})");

    auto big = parseSimScript(std::string(kMaxSimScriptBytes + 1, ' '));
    ASSERT_TRUE(std::holds_alternative<SimScriptError>(big));
    // A text of spaces is not valid JSON either, so the message is checked to show that the size
    // was the reason.
    EXPECT_NE(std::get<SimScriptError>(big).message.find("larger than"), std::string::npos);
}

TEST(SimRun, PrintsOneLinePerFrameAndFollowsTheScript) {
    auto r = parseSimScript(R"({"mode": "speedrun", "frames": 40, "start": {"speed": 7, "yaw": 90},
        "colliders": [{"type": "box", "center": [0, -0.5, 0], "size": [100, 1, 100], "tag": "Floor"}],
        "input": [{"frame": 5, "press": "right"}, {"frame": 20, "release": "right"}]})");
    ASSERT_TRUE(std::holds_alternative<SimScript>(r));
    std::stringstream out;
    runSim(std::get<SimScript>(r), {}, out);
    std::string line;
    std::vector<nlohmann::json> lines;
    while (std::getline(out, line)) lines.push_back(nlohmann::json::parse(line));
    ASSERT_EQ(lines.size(), 40u);
    EXPECT_EQ(lines[0]["hits"], nlohmann::json::array({"Floor"}));
    EXPECT_NEAR(lines[0]["yaw"].get<float>(), 90.0f, 1e-3f);
    // At speed 7 one frame of 1/60 second covers about 0.117, so the player is already moving in
    // the first frame.
    EXPECT_GT(lines[0]["pos"][0].get<float>(), 0.1f);  // yaw 90 runs along +x
    // Frame 10 lies between the press at 5 and the release at 20; frame 30 comes after both, so
    // the count is back to 0.
    EXPECT_EQ(lines[10]["touches"], 1);
    EXPECT_EQ(lines[30]["touches"], 0);
    // Speedrun: 15 frames of turning at 1 per second on top of the start speed.
    EXPECT_NEAR(lines[39]["speed"].get<float>(), 7.0f + 15.0f / 60.0f, 0.02f);
    // Holding right turns 180 degrees per second: 15 frames are a quarter second, which adds 45 to
    // the starting 90 and gives 135.
    EXPECT_NEAR(lines[39]["yaw"].get<float>(), 90.0f + 180.0f * 15 / 60, 0.01f);
    // This is the gravity of speedrun mode, the same 12 that its jump arc in movement_test.cpp is
    // worked out from.
    EXPECT_FLOAT_EQ(lines[39]["gravity"].get<float>(), 12.0f);
}
