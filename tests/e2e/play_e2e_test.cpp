// `airstrafe play --headless`: the bot finishes real maps through the real
// client (scene builder, run lifecycle, configuration from the built-in
// server), and what the finish stores is in the store file afterwards.
#include "tests/e2e/PlayProgram.h"

#include "platform/prefs/PreferenceStore.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

namespace {

using nlohmann::json;

json summaryOf(const e2e::Result& r) {
    EXPECT_EQ(r.exitCode, 0) << r.out;
    return json::parse(r.out, nullptr, false);
}

// The record as the finish stores it: seconds rounded to 2 decimals.
float stored(double time) { return static_cast<float>(std::nearbyint(time * 100.0) / 100.0); }

struct BotCase {
    const char* map;
    const char* mode;
    const char* recordKey;
};

// Four classic courses (a surf trough; a teleporter and a lift; a lift whose
// wall a rising body must slide up) and one speedrun, played one after
// another into the same store.
TEST(PlayBot, FinishesMapsAndStoresRecordRankAndBp) {
    const BotCase cases[] = {
        {"bhop_first", "classic", "bhop_first"},
        {"tundra_bhop", "classic", "tundra_bhop"},
        {"bhop_max", "classic", "bhop_max"},
        {"bhop_training", "classic", "bhop_training"},  // its lift wall once pinned a rising body
        {"bkz_nightlife", "speedrun", "bkz_nightlife_sp"},
    };
    e2e::Workspace ws;
    const std::string store = ws.file("prefs.sqlite");
    int rank = 0, bp = 0;
    for (const BotCase& c : cases) {
        SCOPED_TRACE(std::string(c.map) + " " + c.mode);
        const json s = summaryOf(e2e::play(ws, {"--headless", "--bot", "--map", c.map, "--mode", c.mode, "--store",
                                                store, "--max-seconds", "120"}));
        ASSERT_TRUE(s.is_object());
        ASSERT_TRUE(s["finished"].get<bool>()) << s.dump();
        EXPECT_EQ(s["map"], c.map);
        EXPECT_EQ(s["mode"], c.mode);
        const double time = s["time"].get<double>();
        ASSERT_TRUE(s["min_time"].is_number()) << "the shipped configuration has a minimum for every build map";
        EXPECT_GT(time, s["min_time"].get<double>());
        EXPECT_TRUE(s["valid"].get<bool>());
        EXPECT_FALSE(s["leaderboard"].get<std::string>().empty());
        EXPECT_EQ(s["record_before"].get<double>(), 0.0);
        EXPECT_EQ(s["rank_before"].get<int>(), rank);
        EXPECT_EQ(s["rank_after"].get<int>(), rank + 1);
        EXPECT_EQ(s["bp_before"].get<int>(), bp);
        EXPECT_GT(s["bp_after"].get<int>(), bp);
        EXPECT_TRUE(s["saved"].get<bool>());
        EXPECT_TRUE(s["save_error"].is_null());

        // What a later start reads back from the file.
        auto reopened = prefs::PreferenceStore::open(store);
        EXPECT_FLOAT_EQ(reopened->getFloat(c.recordKey), stored(time));
        EXPECT_EQ(reopened->getInt("rank"), rank + 1);
        EXPECT_EQ(reopened->getInt("bpoints"), s["bp_after"].get<int>());
        rank = reopened->getInt("rank");
        bp = reopened->getInt("bpoints");
    }
    // The speedrun wrote only its own record key.
    auto reopened = prefs::PreferenceStore::open(store);
    EXPECT_FALSE(reopened->hasKey("bkz_nightlife"));
}

// A second run of the same map and mode starts from the stored record and
// keeps the better one; the bot is deterministic, so it is the same time.
TEST(PlayBot, SecondRunSeesTheStoredRecord) {
    e2e::Workspace ws;
    const std::string store = ws.file("prefs.sqlite");
    const std::vector<std::string> args = {"--headless", "--bot", "--map", "tundra_bhop", "--store", store};
    const json first = summaryOf(e2e::play(ws, args));
    const json second = summaryOf(e2e::play(ws, args));
    ASSERT_TRUE(first["finished"].get<bool>() && second["finished"].get<bool>());
    EXPECT_EQ(second["time"], first["time"]);
    EXPECT_EQ(second["record_before"], first["record_after"]);
    EXPECT_EQ(second["record_after"], first["record_after"]);
    EXPECT_EQ(second["rank_after"].get<int>(), 2);
}

// With the built-in backend the server that proves the finish stops with
// the command, so the command waits for the verdict: the score is on the
// board when it has exited.
TEST(PlayBot, TheFinishIsOnTheBuiltInBoardWhenTheCommandHasExited) {
    e2e::Workspace ws;
    const std::string store = ws.file("prefs.sqlite");
    const e2e::Result played =
        e2e::play(ws, {"--headless", "--bot", "--map", "bhop_first", "--store", store});
    const json s = summaryOf(played);
    ASSERT_TRUE(s["finished"].get<bool>() && s["valid"].get<bool>()) << s.dump();
    EXPECT_TRUE(std::none_of(played.errLines.begin(), played.errLines.end(),
                             [](const std::string& l) { return l.find("verifier") != std::string::npos; }));

    const e2e::Result shown = e2e::run(ws, "leaderboard", {"show", "--map", "bhop_first", "--store", store});
    ASSERT_EQ(shown.exitCode, 0);
    const json board = json::parse(shown.out, nullptr, false);
    ASSERT_EQ(board["scores"].size(), 1u) << shown.out;
    // One number for one finish: the summary's time is the board's millisecond
    // (cut off), the exact clock beside it.
    const std::int64_t scoreMs = board["scores"][0]["score_ms"].get<std::int64_t>();
    EXPECT_EQ(std::llround(s["time"].get<double>() * 1000.0), scoreMs);
    const double exact = s["time_exact"].get<double>();
    EXPECT_GE(exact * 1000.0, static_cast<double>(scoreMs));
    EXPECT_LT(exact * 1000.0, static_cast<double>(scoreMs + 1));
    EXPECT_EQ(board["own"]["rank"], 1);
}

// A store that cannot be written: the run still plays on its in-memory
// store, but the summary says nothing was saved and the exit code is 4.
TEST(PlayBot, AFailedSaveIsSaidAndChangesTheExitCode) {
    e2e::Workspace ws;
    const std::string store = ws.file("store-is-a-folder");
    std::filesystem::create_directories(store);
    const e2e::Result r = e2e::play(ws, {"--headless", "--bot", "--map", "bhop_first", "--store", store});
    EXPECT_EQ(r.exitCode, 4);
    const json s = json::parse(r.out, nullptr, false);
    ASSERT_TRUE(s.is_object()) << r.out;
    EXPECT_TRUE(s["finished"].get<bool>());
    EXPECT_GT(s["bp_after"].get<int>(), s["bp_before"].get<int>()) << "in memory";
    EXPECT_FALSE(s["saved"].get<bool>());
    EXPECT_NE(s["save_error"].get<std::string>().find("could not be opened"), std::string::npos) << s.dump();
    const bool said = std::any_of(r.errLines.begin(), r.errLines.end(), [](const std::string& l) {
        return l.find("progress could not be saved") != std::string::npos;
    });
    EXPECT_TRUE(said);
    EXPECT_TRUE(std::filesystem::is_directory(store)) << "left alone";
}

// Scripted input: the first press starts the run and holding a turn circles
// off the start platform onto the deadly floor. Untouched, the run waits.
TEST(PlayScript, InputStartsAndSteersTheRun) {
    e2e::Workspace ws;
    const std::string store = ws.file("prefs.sqlite");
    const std::string input = ws.write("turn.json", R"({"input": [{"frame": 0, "press": "right"}]})");
    const json steered = summaryOf(e2e::play(
        ws, {"--headless", "--map", "bhop_first", "--store", store, "--max-seconds", "10", "--input", input}));
    EXPECT_GE(steered["deaths"].get<int>(), 1) << steered.dump();
    EXPECT_FALSE(steered["finished"].get<bool>());
    EXPECT_TRUE(steered["time"].is_null());

    const json idle = summaryOf(e2e::play(ws, {"--headless", "--map", "bhop_first", "--store", store, "--max-seconds", "10"}));
    EXPECT_EQ(idle["deaths"].get<int>(), 0);
    EXPECT_FALSE(idle["finished"].get<bool>());
    EXPECT_DOUBLE_EQ(idle["simulated_seconds"].get<double>(), 10.0);
}

// Bad input files and arguments: exit 2, one error line naming the problem,
// nothing on stdout, and the store untouched.
TEST(PlayErrors, BadInputAndArgumentsExitTwoWithOneLine) {
    e2e::Workspace ws;
    const std::string store = ws.file("prefs.sqlite");
    struct Case {
        const char* what;
        std::vector<std::string> args;  // after --headless --store and, unless given, --map bhop_first
        const char* mentions;
    };
    const std::string badPress = ws.write("press.json", R"({"input": [{"frame": 0, "press": "up"}]})");
    const std::string badFrame = ws.write("frame.json", R"([{"frame": -1, "release": "left"}])");
    const std::string notJson = ws.write("broken.json", "{\"input\": [");
    const std::string extra = ws.write("extra.json", R"({"input": [], "mode": "surf"})");
    const std::string lineBreak = ws.write("break.json", "{\"in\\nput\": []}");
    const std::string overflow = ws.write("overflow.json", R"({"input": [{"frame": 0, "axis": 1e400}]})");
    const std::string floatOverflow = ws.write("float.json", R"([{"frame": 0, "touch": {"id": 0, "phase": "began", "x": 1e39, "y": 0}}])");
    const Case cases[] = {
        {"bad press", {"--input", badPress}, "input[0].press"},
        {"frame out of range", {"--input", badFrame}, "input[0].frame"},
        {"not JSON", {"--input", notJson}, "not valid JSON"},
        {"unknown field", {"--input", extra}, "mode: unknown field"},
        {"line break in a key", {"--input", lineBreak}, "in\\x0aput: unknown field"},
        {"number beyond a double", {"--input", overflow}, "not valid JSON"},
        {"number beyond a float", {"--input", floatOverflow}, "input[0].touch.x"},
        {"missing file", {"--input", ws.file("nope.json")}, "cannot read"},
        {"bot with input", {"--bot", "--input", badPress}, "exclude"},
        {"unknown map", {"--map", "bhop_nowhere"}, "unknown map"},
        {"map in other letter case", {"--map", "Bhop_first"}, "unknown map"},
        {"bad mode", {"--mode", "racing"}, "--mode"},
        {"race without a title", {"--mode", "race", "--room", ""}, "--room"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> args = {"--headless", "--store", store};
        if (std::find(c.args.begin(), c.args.end(), "--map") == c.args.end()) args.insert(args.end(), {"--map", "bhop_first"});
        args.insert(args.end(), c.args.begin(), c.args.end());
        const e2e::Result r = e2e::play(ws, args);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_TRUE(r.out.empty()) << r.out;
        ASSERT_EQ(r.errLines.size(), 1u);
        EXPECT_NE(r.errLines[0].find(c.mentions), std::string::npos) << r.errLines[0];
    }
    EXPECT_FALSE(std::filesystem::exists(store));
}

}  // namespace
