// The statistics panel's splits card on the real menu scene: a map's time
// opens the splits of the best run kept in the data folder (its rows, the
// best-ever segments marked), speedrun takes the faster of speedrun and
// surf, and a map without a kept run (or with a damaged file) says so.
#include "tests/frontend/MenuFixture.h"

#include "core/MapCatalogue.h"
#include "frontend/StatisticsSplits.h"
#include "run/replay/ReplayCodec.h"
#include "run/replay/SplitRules.h"
#include "tests/common/TempDir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace menutest {
namespace {

class StatisticsSplitsTest : public MenuTest {
protected:
    StatisticsSplitsTest() { setenv("XDG_DATA_HOME", dir_.file("data").c_str(), 1); }
    ~StatisticsSplitsTest() override { unsetenv("XDG_DATA_HOME"); }

    std::string replays() const { return dir_.file("data/airstrafe/replays"); }

    void keep(const std::string& map, const std::string& mode, float time, std::vector<run::replay::Split> splits) {
        run::replay::Replay r;
        r.map = map;
        r.mode = mode;
        r.mapChecksum = std::string(64, 'a');
        run::replay::ReplayFrame f;
        f.seconds = 1.0 / 60.0;
        for (int i = 0; i < 3; ++i) r.frames.push_back(f);
        r.result.finished = r.result.valid = true;
        r.result.time = time;
        r.result.splits = std::move(splits);
        std::filesystem::create_directories(replays());
        std::string error;
        ASSERT_TRUE(run::replay::writeReplayFile(replays() + "/" + map + "." + mode + ".asrp", r, error)) << error;
    }

    void openSplits(const std::string& map) {
        press("mainmenu_panel/statisticsButton");
        press("leaderboardPanel/stat_" + map + "/splitsButton");
    }

    // The shown rows as "label|time|segment|best", gold rows marked with a "*".
    std::vector<std::string> rows() {
        std::vector<std::string> out;
        const auto* card = engine.findObjectOfType<frontend::StatisticsSplits>();
        for (const auto& w : card->lines) {
            if (!w.row->activeSelf()) continue;
            const bool gold = w.segment->color == frontend::kBestSegmentGold;
            out.push_back(w.label->text + "|" + w.time->text + "|" + w.segment->text + "|" + w.best->text + (gold ? "*" : ""));
        }
        return out;
    }

    testutil::TempDir dir_;
};

TEST_F(StatisticsSplitsTest, AMapsTimeOpensTheSplitsOfItsBestRun) {
    keep("bhop_first", "classic", 25.85f, {{1, 7.67f}, {2, 15.97f}});
    ASSERT_TRUE(run::replay::saveSegments(replays() + "/bhop_first.classic.segments.json",
                                          {{"0-1", 7.62f}, {"1-2", 8.04f}, {"2-finish", 25.85f - 15.97f}}));
    start();
    openSplits("bhop_first");
    ASSERT_TRUE(shown("splitsPanel"));
    EXPECT_EQ(textAt("splitsPanel/card/title"), "Splits: bhop_first");
    EXPECT_EQ(textAt("splitsPanel/card/summary"), "Your best classic run: 25.85 s");
    EXPECT_TRUE(shown("splitsPanel/card/header"));
    EXPECT_EQ(rows(), (std::vector<std::string>{"Checkpoint 1|7.67 s|7.67 s|7.62 s", "Checkpoint 2|15.97 s|8.30 s|8.04 s",
                                                "Finish|25.85 s|9.88 s|Best segment!*"}));

    // OK closes it; the back key does too, and leaves the statistics open.
    press("splitsPanel/card/okButton");
    EXPECT_FALSE(shown("splitsPanel"));
    EXPECT_TRUE(shown("leaderboardPanel"));
    press("leaderboardPanel/stat_bhop_first/splitsButton");
    engine.findObjectOfType<menuBackKey>()->back();
    EXPECT_FALSE(shown("splitsPanel"));
    EXPECT_TRUE(shown("leaderboardPanel"));
}

TEST_F(StatisticsSplitsTest, SpeedrunShowsTheFasterOfSpeedrunAndSurf) {
    keep("bhop_first", "classic", 25.0f, {{1, 8.0f}});
    keep("bhop_first", "speedrun", 14.0f, {{1, 6.0f}});
    keep("bhop_first", "surf", 12.5f, {{1, 5.0f}, {2, 9.0f}});
    start();
    press("mainmenu_panel/statisticsButton");
    press("leaderboardPanel/speedStats");
    press("leaderboardPanel/stat_bhop_first/splitsButton");
    EXPECT_EQ(textAt("splitsPanel/card/title"), "Splits: " + core::replace_MapID("bhop_first"));
    EXPECT_EQ(textAt("splitsPanel/card/summary"), "Your best surf run: 12.50 s");
    // No best segments kept beside it: nothing is marked.
    EXPECT_EQ(rows(), (std::vector<std::string>{"Checkpoint 1|5.00 s|5.00 s|", "Checkpoint 2|9.00 s|4.00 s|",
                                                "Finish|12.50 s|3.50 s|"}));
}

TEST_F(StatisticsSplitsTest, AMapWithoutAKeptRunSaysSo) {
    keep("bhop_first", "classic", 25.0f, {{1, 8.0f}});
    std::filesystem::create_directories(replays());
    std::ofstream(replays() + "/bhop_cave.classic.asrp") << "not a replay";  // damaged: as good as none
    start();
    for (const std::string map : {"bhop_cave", "bhop_blocks"}) {
        SCOPED_TRACE(map);
        press("mainmenu_panel/statisticsButton");
        openSplits("bhop_first");  // a map with rows first: none of them may stay
        press("splitsPanel/card/okButton");
        press("leaderboardPanel/stat_" + map + "/splitsButton");
        ASSERT_TRUE(shown("splitsPanel"));
        EXPECT_EQ(textAt("splitsPanel/card/title"), "Splits: " + map);
        EXPECT_EQ(textAt("splitsPanel/card/summary"), frontend::noRunText(map, false));
        EXPECT_NE(textAt("splitsPanel/card/summary").find("No run yet"), std::string::npos);
        EXPECT_FALSE(shown("splitsPanel/card/header"));
        EXPECT_TRUE(rows().empty());
        press("splitsPanel/card/okButton");
        press("leaderboardPanel/backButton");
    }
}

}  // namespace
}  // namespace menutest
