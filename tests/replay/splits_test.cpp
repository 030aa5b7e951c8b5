// Split rules and the ghost's path: differences to the best run, best
// segments, the statistics rows, the segments file, and where the ghost is.
#include "core/Globals.h"
#include "platform/engine/Engine.h"
#include "platform/render/Silhouette.h"
#include "run/replay/GhostRunner.h"
#include "run/replay/SplitRules.h"
#include "tests/common/GlobalsGuard.h"
#include "tests/common/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace run::replay;

namespace {
// The segments of this run are 5 s, 12 - 5 = 7 s and 20 - 12 = 8 s; the expected values below
// build on them.
ReplayResult bestRun() {
    ReplayResult r;
    r.finished = true;
    r.time = 20.0f;
    r.splits = {{1, 5.0f}, {2, 12.0f}};
    return r;
}
}  // namespace

TEST(Splits, MarksCompareWithTheBestRunAndTheBestSegmentsEver) {
    const ReplayResult best = bestRun();
    // Keys name the two ends of a segment, with 0 for the start and "finish" for the end.
    const BestSegments segments = {{"0-1", 4.5f}, {"1-2", 7.0f}, {"2-finish", 8.0f}};
    // The delta compares total times and the segment compares with the best segment. In the second
    // case the delta is 12.25 - 12 = 0.25, so the run is behind, yet its segment of 12.25 - 5.5 =
    // 6.75 beats 7.0. Checkpoint 3 has no "0-3" entry, so its first time counts as best.
    const struct {
        const char* name;
        std::vector<Split> run;
        std::optional<float> delta;
        float segment;
        bool bestSegment;
    } cases[] = {
        {"ahead at 1, slower segment", {{1, 4.75f}}, -0.25f, 4.75f, false},
        {"behind at 2, best segment", {{1, 5.5f}, {2, 12.25f}}, 0.25f, 6.75f, true},
        {"finish ahead", {{1, 5.0f}, {2, 12.0f}, {kFinishCheckpoint, 19.5f}}, -0.5f, 7.5f, true},
        {"a checkpoint the best run skipped", {{3, 9.0f}}, std::nullopt, 9.0f, true},
        {"equal to the best segment is not better", {{1, 4.5f}}, -0.5f, 4.5f, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const SplitMark m = markSplit(c.run, &best, segments);
        // Presence is compared first, because reading an empty optional below would be undefined.
        EXPECT_EQ(m.delta.has_value(), c.delta.has_value());
        if (c.delta) {
            EXPECT_FLOAT_EQ(*m.delta, *c.delta);
        }
        EXPECT_FLOAT_EQ(m.segment, c.segment);
        EXPECT_EQ(m.bestSegment, c.bestSegment);
    }
    // Without a best run: no difference, and every first segment is a best one.
    EXPECT_FALSE(markSplit({{1, 6.0f}}, nullptr, {}).delta);
    EXPECT_TRUE(markSplit({{1, 6.0f}}, nullptr, {}).bestSegment);
}

TEST(Splits, BestSegmentsAreKeptOnlyWhenBetterAndSurviveTheFile) {
    BestSegments segments = {{"0-1", 4.5f}};
    // 5.0 is slower than the kept 4.5, so the entry stays.
    recordSegment({{1, 5.0f}}, segments);
    EXPECT_FLOAT_EQ(segments["0-1"], 4.5f);
    // The last split closes the segment that is recorded: 10 - 4 = 6 under "1-2", a key that did
    // not exist before.
    recordSegment({{1, 4.0f}, {2, 10.0f}}, segments);
    EXPECT_FLOAT_EQ(segments["1-2"], 6.0f);

    testutil::TempDir dir;
    const std::string path = dir.file("replays/m.classic.segments.json");
    ASSERT_TRUE(saveSegments(path, segments));
    EXPECT_EQ(loadSegments(path), segments);
    // The temporary stream truncates the saved file and is closed at the end of the statement, so
    // the load below sees the broken text. Unreadable content gives an empty set, not an error.
    std::ofstream(path) << "{not json";
    EXPECT_TRUE(loadSegments(path).empty());
}

TEST(Splits, TheStatisticsRowsOfTheBestRun) {
    // Two checkpoints and the finish make three rows. With only "1-2" kept, the finish row has an
    // empty best text.
    const auto rows = splitRows(bestRun(), {{"1-2", 6.5f}});
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].label, "Checkpoint 1");
    EXPECT_EQ(rows[0].time, "5.00 s");
    EXPECT_EQ(rows[1].segment, "7.00 s");
    EXPECT_EQ(rows[1].best, "6.50 s");
    EXPECT_EQ(rows[2].label, "Finish");
    EXPECT_EQ(rows[2].time, "20.00 s");
    EXPECT_EQ(rows[2].best, "");
    EXPECT_FALSE(rows[1].bestEver);  // 7.00 against a best of 6.50
    // A segment the best run set itself is marked as the best ever.
    const auto own = splitRows(bestRun(), {{"0-1", 5.0f}, {"1-2", 6.5f}});
    // Being equal counts here, 5.00 against 5.00, whereas `markSplit` demands a strictly faster
    // segment.
    EXPECT_TRUE(own[0].bestEver);
    EXPECT_FALSE(own[1].bestEver);
    EXPECT_FALSE(own[2].bestEver);  // none kept
    // A value that rounds to zero takes the plus sign and does not show as "-0.00".
    EXPECT_EQ(deltaText(-0.004f), "+0.00");
    EXPECT_EQ(deltaText(0.31f), "+0.31");
    EXPECT_EQ(deltaText(-0.42f), "-0.42");
}

TEST(Ghost, FollowsItsTrackAtTheRunClock) {
    const std::vector<TrackPoint> track = {{0.0f, {0, 1, 0}, 170.0f}, {1.0f, {0, 1, 10}, -170.0f}, {2.0f, {4, 1, 10}, -90.0f}};
    TrackPoint p;
    ASSERT_TRUE(trackPointAt(track, 0.5f, p));
    EXPECT_FLOAT_EQ(p.position.z, 5.0f);
    // From 170 to -170 is 20 degrees by way of 180, so halfway is 170 + 10 = 180.
    EXPECT_FLOAT_EQ(p.yaw, 180.0f);  // the short way round, not through 0
    ASSERT_TRUE(trackPointAt(track, 1.75f, p));
    // 1.75 lies three quarters of the way from x = 0 to x = 4, which gives 3.
    EXPECT_FLOAT_EQ(p.position.x, 3.0f);
    ASSERT_TRUE(trackPointAt(track, 9.0f, p));
    // Past the end of the track the ghost stays at the last point.
    EXPECT_FLOAT_EQ(p.position.x, 4.0f);
    EXPECT_FALSE(trackPointAt({}, 1.0f, p));
}

// The ghost fades out near the camera: a run started where the best run
// started is not seen through a ghost on the lens.
TEST(Ghost, FadesWithinAMetreOfTheCameraAndIsGoneOnIt) {
    testutil::GlobalsGuard globals;
    engine::Engine e;
    engine::GameObject& player = e.createObject("playa_local");
    const std::vector<TrackPoint> track = {{0.0f, {0, 1, 0}, 0.0f}, {10.0f, {0, 1, 100}, 0.0f}};
    GhostRunner& ghost = GhostRunner::spawn(e, track);
    auto* shape = ghost.gameObject().getComponent<render::Silhouette>();
    const struct {
        float clock, playerZ;
        float alpha;
    } cases[] = {
        {0.5f, 5.0f, 0.0f},  // on the camera: gone
        {0.5f, 5.0f - 0.675f, kGhostAlpha * 0.5f},
        {0.5f, 3.0f, kGhostAlpha},  // two metres off: as usual
    };
    for (const auto& c : cases) {
        Globals::Time = c.clock;
        player.transform().setPosition({0, 1, c.playerZ});
        e.runFrame(1.0 / 60.0);
        EXPECT_NEAR(shape->colour.w, c.alpha, 1e-4f) << c.playerZ;
        EXPECT_EQ(shape->enabled(), c.alpha > 0.0f) << c.playerZ;
    }
}
