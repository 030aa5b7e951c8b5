// Downloadable maps end to end: the real program on a fresh data folder
// fetches a map's bundle from its built-in backend, keeps it, and the bot
// plays the map against the map's own minimum time.
#include "tests/e2e/PlayProgram.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace {

using json = nlohmann::json;

// Takes the last line of the output, so progress text printed before the JSON does not matter.
// Trailing newlines are skipped first: for "a\n{}\n" the end is index 3 and the newline before it
// index 1, so parsing starts at 2. With a single line no newline is found and parsing starts at 0.
// Text that does not parse gives a discarded value instead of an exception, which is_object() then
// reports as false.
json lastJsonLine(const e2e::Result& r) {
    const auto end = r.out.find_last_not_of('\n');
    const auto start = r.out.rfind('\n', end);
    return json::parse(r.out.substr(start == std::string::npos ? 0 : start + 1), nullptr, false);
}

TEST(BundleMaps, TheBotPlaysADownloadableMapAfterItsDownloadWithAValidTime) {
    e2e::Workspace ws;
    // The store lies in the workspace, so the balance before and after the run belongs to this
    // test alone.
    const std::string store = ws.file("prefs.sqlite");
    const json s = lastJsonLine(e2e::play(
        ws, {"--headless", "--bot", "--map", "bhop_trainingfun", "--store", store, "--max-seconds", "120"}));
    ASSERT_TRUE(s.is_object());
    EXPECT_TRUE(s["finished"].get<bool>()) << s.dump();
    ASSERT_TRUE(s["min_time"].is_number()) << "downloadable maps have minimum times now";
    EXPECT_GT(s["min_time"].get<double>(), 0.0);
    // A run must take longer than the map's minimum time, and the same summary must also report it
    // as valid and show a higher balance.
    EXPECT_GT(s["time"].get<double>(), s["min_time"].get<double>());
    EXPECT_TRUE(s["valid"].get<bool>());
    EXPECT_GT(s["bp_after"].get<int>(), s["bp_before"].get<int>()) << "and pay BP";
}

TEST(BundleMaps, FetchPrintsItsJsonAndASecondFetchReadsTheCache) {
    e2e::Workspace ws;
    const std::string store = ws.file("prefs.sqlite");
    auto first = e2e::run(ws, "bundle fetch", {"kzarg_grassland", "--store", store});
    ASSERT_EQ(first.exitCode, 0);
    const json a = lastJsonLine(first);
    EXPECT_EQ(a["map"], "kzarg_grassland");
    EXPECT_EQ(a["ok"], true);
    EXPECT_EQ(a["cached"], false);
    EXPECT_GT(a["bytes"].get<int>(), 1000);
    EXPECT_TRUE(a["error"].is_null());

    // A new process with the same workspace and store: the bundle can only come from what the
    // first run left on disk. The equal byte count shows that both runs report the same bundle
    // size.
    const json b = lastJsonLine(e2e::run(ws, "bundle fetch", {"kzarg_grassland", "--store", store}));
    EXPECT_EQ(b["cached"], true) << "the built-in backend's new port is the same storage";
    EXPECT_EQ(b["bytes"], a["bytes"]);

    auto notDownloadable = e2e::run(ws, "bundle fetch", {"bhop_max"});
    // A map outside the downloadable group ends with status 2 and exactly one line on stderr, so
    // scripts can tell it from a successful fetch.
    EXPECT_EQ(notDownloadable.exitCode, 2);
    ASSERT_EQ(notDownloadable.errLines.size(), 1u);
    EXPECT_NE(notDownloadable.errLines[0].find("not a downloadable map"), std::string::npos);
}

TEST(BundleMaps, PackWritesABundleTheFetchWouldTake) {
    e2e::Workspace ws;
    const std::string map = ws.write("mine.json", "not json");
    auto bad = e2e::run(ws, "bundle pack", {map, "--out", ws.file("x.bundle")});
    EXPECT_EQ(bad.exitCode, 2) << "a map file that does not load is not packed";
    // Packs a map file from the source tree; AIRSTRAFE_SOURCE_DIR has to be defined by the build
    // as a string literal.
    auto good = e2e::run(ws, "bundle pack", {std::string(AIRSTRAFE_SOURCE_DIR) + "/maps/data/bhop_eazy.json", "--out",
                                             ws.file("bhop_eazy")});
    EXPECT_EQ(good.exitCode, 0);
    std::ifstream in(ws.file("bhop_eazy"), std::ios::binary);
    std::string head;
    // Only the first line is compared, since the bundle opens with this marker as text. The file
    // is opened in binary mode so that its bytes are read unchanged.
    std::getline(in, head);
    EXPECT_EQ(head, "airstrafe-map-bundle");
}

}  // namespace
