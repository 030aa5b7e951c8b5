// When a reported run is a board entry's run again: its path stays within
// half a metre of the entry's at every point, to within a few points of
// length; anything a player's own run does differently is another run.
#include "server/games/CopiedRuns.h"

#include <gtest/gtest.h>

using run::replay::TrackPoint;

namespace {

std::vector<TrackPoint> path(std::size_t points, float sideways = 0.0f) {
    std::vector<TrackPoint> p;
    for (std::size_t i = 0; i < points; ++i) {
        const float t = 0.1f * static_cast<float>(i);
        p.push_back({t, {sideways, 1.0f, 5.0f * t}, 0.0f});
    }
    return p;
}

}  // namespace

TEST(CopiedRuns, AReportIsAnEntrysRunOnlyWhenItFollowsItsPathThroughout) {
    const std::vector<TrackPoint> entry = path(300);
    std::vector<TrackPoint> strayed = entry;
    strayed[150].position.x += 2.0f;  // one point of the run elsewhere: another run
    std::vector<TrackPoint> shorterEnd = entry;
    shorterEnd.resize(298);
    const struct {
        const char* name;
        std::vector<TrackPoint> report;
        bool same;
    } cases[] = {
        {"the entry's own track", entry, true},
        {"a hair beside it all along", path(300, 0.3f), true},
        {"finishing two points sooner", shorterEnd, true},
        {"a metre beside it", path(300, 1.0f), false},
        {"one point elsewhere", strayed, false},
        {"much longer", path(320), false},
        {"too short to tell", path(10), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(server::games::samePath(c.report, c.report.size() < 20 ? path(10) : entry), c.same)
            << c.name;
        EXPECT_EQ(server::games::samePath(c.report.size() < 20 ? path(10) : entry, c.report), c.same)
            << c.name;
    }
}
