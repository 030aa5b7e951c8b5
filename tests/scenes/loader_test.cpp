#include "scenes/MapLoader.h"
#include "scenes/SceneRegistry.h"

#include "tests/common/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>

using namespace scenes;
using nlohmann::json;

namespace {

// Returns a new value on each call, so a test can damage its copy without touching the next one.
// Checkpoint 1 refers to respawn point 1; changing either id alone makes the map invalid.
json minimalMap() {
    return json::parse(R"({
      "format": 1, "name": "bhop_blocks", "length": 40,
      "player": {"position": [0, 1, 0], "yaw": 0},
      "colliders": [
        {"name": "start", "center": [0, -0.5, 0], "size": [6, 1, 6]},
        {"name": "floor", "center": [0, -6, 20], "size": [40, 1, 60], "tag": "Deadly"},
        {"name": "ramp", "center": [0, -1, 20], "size": [6, 1, 20], "rotation": [8, 0, 35], "tag": "SurfPlanka"},
        {"name": "end", "center": [0, -0.5, 40], "size": [6, 1, 6], "tag": "Finish"}
      ],
      "respawnPoints": [{"id": 1, "position": [0, 1, 20], "yaw": 0}],
      "checkpoints": [{"respawnID": 1, "center": [0, 1, 20], "size": [6, 3, 2]}],
      "lifts": [{"center": [0, 10, 30], "size": [6, 20, 8]}],
      "announcers": [{"center": [0, 1, 10], "size": [6, 3, 2], "isPerfect": true}],
      "teleporters": [{"center": [0, 1, 35], "size": [6, 2, 0.5], "destination": {"position": [0, 2, 50], "yaw": 90}}],
      "spinners": [{"name": "fan", "position": [3, 3, 3]}],
      "billboards": [{"name": "sign", "position": [0, 3, 0], "text": "Go"}],
      "waypoints": [{"position": [0, 0, 0]}, {"position": [0, 0, 20], "segment": "surf"}, {"position": [0, 0, 40]}]
    })");
}

}  // namespace

TEST(MapLoader, ReadsEverySection) {
    // The map is dumped back to text because parseMap takes the file's contents, not a JSON value.
    MapLoadResult r = parseMap(minimalMap().dump(), "maps/data/bhop_blocks.json");
    ASSERT_TRUE(r.ok()) << r.error;
    const MapData& m = *r.map;
    EXPECT_EQ(m.colliders.size(), 4u);
    EXPECT_EQ(m.colliders[2].tag, kTagSurf);
    EXPECT_EQ(m.colliders[2].box.rotation, vec3(8, 0, 35));
    EXPECT_EQ(m.checkpoints[0].respawnID, 1);
    EXPECT_TRUE(m.announcers[0].isPerfect);
    // The map sets only isPerfect, so this covers a flag that is left out: it reads as false.
    EXPECT_FALSE(m.announcers[0].isGodlike);
    EXPECT_EQ(m.teleporters[0].destination.yaw, 90.0f);
    EXPECT_EQ(m.waypoints[1].segment, Segment::Surf);
    // The first waypoint names no segment and falls back to Hop.
    EXPECT_EQ(m.waypoints[0].segment, Segment::Hop);

    // Writing and reading again gives the same file.
    std::string text = writeMap(m);
    MapLoadResult again = parseMap(text, "again");
    ASSERT_TRUE(again.ok()) << again.error;
    // Compares the first written text with the second, not with the dump of the source map, so
    // defaults filled in while reading do not count as differences.
    EXPECT_EQ(writeMap(*again.map), text);
}

TEST(MapLoader, ThemeDefaultsToTheNamesAndAWrittenOneIsKept) {
    // Old files have no theme: the name chooses it, and writing adds none.
    json doc = minimalMap();
    doc["name"] = "bkz_volcanobhop";
    MapLoadResult r = parseMap(doc.dump(), "old");
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_FALSE(r.map->theme);
    EXPECT_EQ(themeOf(*r.map), render::Theme::Lava);
    EXPECT_EQ(writeMap(*r.map).find("theme"), std::string::npos);

    doc["theme"] = "snow";
    r = parseMap(doc.dump(), "themed");
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(themeOf(*r.map), render::Theme::Snow);
    MapLoadResult again = parseMap(writeMap(*r.map), "again");
    ASSERT_TRUE(again.ok()) << again.error;
    EXPECT_EQ(again.map->theme, render::Theme::Snow);

    for (json bad : {json("plasma"), json(3), json(nullptr)}) {
        doc["theme"] = bad;
        r = parseMap(doc.dump(), "bad");
        EXPECT_FALSE(r.ok());
        EXPECT_EQ(r.error, "bad: theme: expected one of \"concrete\", \"snow\", \"lava\", \"grass\", \"sand\", "
                           "\"city\", \"cave\", \"toy\"") << bad;
    }
}

TEST(MapLoader, MalformedFilesGetOneErrorNamingFileAndField) {
    // A case edits the valid map in place through breakIt and gives the error that must follow,
    // without the file name. The text in what only labels a failure.
    struct Case {
        std::string what;
        std::function<void(json&)> breakIt;
        std::string error;
    };
    const std::string f = "maps/data/bhop_blocks.json: ";
    // Indexes in the messages count from 0, so colliders[3] is the fourth box, "end". A repeated
    // respawn id is reported at the second entry, which is why copying entry 0 gives
    // respawnPoints[1]. Control characters in an unknown key come out as \x0a and \x1b, which
    // keeps the message on one line. Tags are case-sensitive: "deadly" is refused although
    // "Deadly" is valid. When the top level is not an object there is no field to name, so the
    // message follows the file name directly.
    std::vector<Case> cases = {
        {"size of two", [](json& j) { j["colliders"][3]["size"] = {1, 2}; }, "colliders[3].size: expected 3 numbers"},
        {"size as text", [](json& j) { j["colliders"][0]["size"] = "big"; }, "colliders[0].size: expected 3 numbers"},
        {"flat box", [](json& j) { j["colliders"][1]["size"] = {1, 0, 1}; }, "colliders[1].size: expected 3 numbers above 0"},
        {"huge", [](json& j) { j["colliders"][0]["center"] = {1e30, 0, 0}; }, "colliders[0].center: expected 3 numbers within +-100000"},
        {"unknown tag", [](json& j) { j["colliders"][0]["tag"] = "deadly"; }, "colliders[0].tag: expected \"Deadly\", \"Finish\", \"Teleport\" or \"SurfPlanka\""},
        {"typo", [](json& j) { j["colliders"][2]["rotaton"] = {0, 0, 0}; }, "colliders[2].rotaton: unknown field"},
        {"line break in a key", [](json& j) { j["colliders"][2]["a\n\x1b[31m"] = 1; }, "colliders[2].a\\x0a\\x1b[31m: unknown field"},
        {"no player", [](json& j) { j.erase("player"); }, "player: missing"},
        {"player yaw", [](json& j) { j["player"]["yaw"] = "north"; }, "player.yaw: expected a number"},
        {"colliders not a list", [](json& j) { j["colliders"] = json::object(); }, "colliders: expected a list"},
        {"checkpoint zero", [](json& j) { j["checkpoints"][0]["respawnID"] = 0; }, "checkpoints[0].respawnID: expected a whole number of at least 1"},
        {"checkpoint fraction", [](json& j) { j["checkpoints"][0]["respawnID"] = 1.5; }, "checkpoints[0].respawnID: expected a whole number of at least 1"},
        {"checkpoint without point", [](json& j) { j["checkpoints"][0]["respawnID"] = 4; }, "checkpoints[0].respawnID: no respawn point with id 4"},
        {"respawn twice", [](json& j) { j["respawnPoints"].push_back(j["respawnPoints"][0]); }, "respawnPoints[1].id: checkpoint 1 is listed twice"},
        {"announcer flag", [](json& j) { j["announcers"][0]["isGodlike"] = 1; }, "announcers[0].isGodlike: expected true or false"},
        {"teleporter no destination", [](json& j) { j["teleporters"][0].erase("destination"); }, "teleporters[0].destination: missing"},
        {"destination position", [](json& j) { j["teleporters"][0]["destination"]["position"] = {0, 1}; }, "teleporters[0].destination.position: expected 3 numbers"},
        {"teleport tag on a plain box", [](json& j) { j["colliders"][0]["tag"] = "Teleport"; }, "colliders[0].tag: teleport boxes go in \"teleporters\" (they need a destination)"},
        {"segment", [](json& j) { j["waypoints"][1]["segment"] = "fly"; }, "waypoints[1].segment: expected \"hop\", \"surf\", \"lift\" or \"teleport\""},
        {"waypoint not an object", [](json& j) { j["waypoints"][2] = 5; }, "waypoints[2]: expected an object"},
        {"format", [](json& j) { j["format"] = 2; }, "format: version 2 is not supported (expected 1)"},
        {"top level", [](json& j) { j = json::array(); }, "expected a JSON object"},
    };
    for (auto& c : cases) {
        // Starting again from the valid map means the one edit is the only possible cause of the
        // error.
        json j = minimalMap();
        c.breakIt(j);
        MapLoadResult r = parseMap(j.dump(), "maps/data/bhop_blocks.json");
        EXPECT_FALSE(r.ok()) << c.what;
        // Compares the whole message, so a second error added to it or a different wording fails
        // as well.
        EXPECT_EQ(r.error, f + c.error) << c.what;
    }

    // A number beyond a double makes the JSON reader throw something other
    // than a parse error: still one clear message.
    MapLoadResult overflow = parseMap(R"({"format": 1, "name": "x", "length": 1e400})", "maps/data/x.json");
    // The largest double is about 1.8e308, so 1e400 cannot be stored.
    EXPECT_EQ(overflow.error, "maps/data/x.json: not valid JSON (a number is out of range)");

    json crowded = minimalMap();
    // The list starts with 4 entries and the loop runs up to and including the limit, so it ends
    // with kMaxMapListItems + 1, one too many. The copies share a name, which the loader allows.
    for (std::size_t i = crowded["colliders"].size(); i <= kMaxMapListItems; ++i)
        crowded["colliders"].push_back(crowded["colliders"][0]);
    EXPECT_EQ(parseMap(crowded.dump(), "m.json").error, "m.json: colliders: more than 10000 entries");
    // Removing one entry brings the list from 10001 to exactly 10000, which must still load.
    crowded["colliders"].erase(crowded["colliders"].begin());
    EXPECT_TRUE(parseMap(crowded.dump(), "m.json").ok()) << "exactly at the limit";
    // Spaces alone are not valid JSON, yet the error is about size: the length is checked before
    // the text is parsed.
    EXPECT_EQ(parseMap(std::string(kMaxMapFileBytes + 1, ' '), "m.json").error, "m.json: larger than 4 MB");

    MapLoadResult broken = parseMap("{\"format\": 1, ", "maps/data/x.json");
    EXPECT_FALSE(broken.ok());
    // rfind with position 0 tests for a prefix. What follows it is left open, so the details of
    // the message may vary.
    EXPECT_EQ(broken.error.rfind("maps/data/x.json: not valid JSON", 0), 0u) << broken.error;
    EXPECT_EQ(loadMapFile("/nonexistent/m.json").error, "/nonexistent/m.json: cannot be read");

    // Read from a file, in pieces: whole below the limit, refused above it.
    const testutil::TempDir dir;
    const std::string small = dir.file("small.json"), large = dir.file("large.json");
    // Spaces after the closing brace are legal in JSON, so the padding makes the file longer
    // without changing the map. Each stream is a temporary and closes at the end of its statement,
    // before the file is read back.
    std::ofstream(small, std::ios::binary) << minimalMap().dump() << std::string(40000, ' ');
    EXPECT_TRUE(loadMapFile(small).ok()) << loadMapFile(small).error;
    std::ofstream(large, std::ios::binary) << std::string(kMaxMapFileBytes + 100, ' ');
    EXPECT_EQ(loadMapFile(large).error, large + ": larger than 4 MB");
}

// An installed program (PREFIX/bin/airstrafe) finds PREFIX/share/airstrafe/maps;
// one in a build folder, with no share/ beside it, finds nothing there.
TEST(MapsFolder, InstalledLayoutIsFoundBesideTheProgram) {
    testutil::TempDir prefix;
    const auto program = prefix.path() / "bin" / "airstrafe";
    EXPECT_EQ(installedMapsDir(program), "");
    std::filesystem::create_directories(prefix.path() / "share" / "airstrafe" / "maps");
    EXPECT_EQ(installedMapsDir(program), (prefix.path() / "share" / "airstrafe" / "maps").string());
}
