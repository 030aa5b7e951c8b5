/*
 * Checks the shipped map files against the generator and against limits on the shape of a course.
 * The first test compares each file byte for byte with fresh generator output, so a change to the
 * generator or to the writer calls for new files. The second reads the files through the loader
 * and checks their parts, while the last looks at the generated maps directly. The list of map
 * names drives all three.
 */
#include "maps/CourseGenerator.h"
#include "scenes/MapLoader.h"
#include "scenes/MapNames.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace scenes;

namespace {
// Opened as binary so that line endings are compared as stored. A missing file gives an empty
// string, which then fails the comparison.
std::string shipped(std::string_view name) {
    std::ifstream in(std::string(AIRSTRAFE_SOURCE_DIR) + "/maps/data/" + std::string(name) + ".json", std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}
}  // namespace

TEST(Courses, ShippedFilesAreWhatTheGeneratorMakes) {
    for (std::string_view name : kMapNames)
        EXPECT_EQ(shipped(name), writeMap(maps::generateCourse(std::string(name))))
            << name << ": regenerate with airstrafe-coursegen maps/data";
}

TEST(Courses, EveryMapLoadsWithAStartAFinishAndOrderedCheckpoints) {
    // Totals over all maps, because no single map has to have these features.
    int surf = 0, lifts = 0, teleporters = 0, announcers = 0;
    for (std::string_view name : kMapNames) {
        std::string path = std::string(AIRSTRAFE_SOURCE_DIR) + "/maps/data/" + std::string(name) + ".json";
        MapLoadResult r = loadMapFile(path);
        ASSERT_TRUE(r.ok()) << r.error;
        const MapData& m = *r.map;
        EXPECT_EQ(m.name, name);
        int finishes = 0, deadly = 0;
        for (const auto& c : m.colliders) {
            finishes += c.tag == kTagFinish;
            deadly += c.tag == kTagDeadly;
            surf += c.tag == kTagSurf;
        }
        EXPECT_EQ(finishes, 1) << name;
        EXPECT_GE(deadly, 1) << name;
        EXPECT_GE(m.checkpoints.size(), 1u) << name;
        // Respawn numbers follow the list order and start at one: the checkpoint at index 0 has
        // respawnID 1.
        for (std::size_t i = 0; i < m.checkpoints.size(); ++i)
            EXPECT_EQ(m.checkpoints[i].respawnID, static_cast<int>(i) + 1) << name;
        // Roughly 15 to 60 s at the base speed of 4.
        EXPECT_GE(m.length, 60.0f) << name;
        EXPECT_LE(m.length, 240.0f) << name;
        ASSERT_GE(m.waypoints.size(), 3u) << name;
        // The order of colliders is part of the format checked here: the finish is second to last
        // and the deadly floor is last.
        const ColliderDef& last = m.colliders[m.colliders.size() - 2];
        EXPECT_EQ(last.tag, kTagFinish) << name;
        // The course ends half a unit above the centre of the finish box, with a small allowance
        // for float rounding.
        EXPECT_LT(glm::length(m.waypoints.back().position - (last.box.center + vec3(0, 0.5f, 0))), 1e-3f) << name;
        // The deadly floor lies under every waypoint.
        const Box& floor = m.colliders.back().box;
        for (const auto& w : m.waypoints) EXPECT_GT(w.position.y, floor.center.y + 2.0f) << name;
        lifts += !m.lifts.empty();
        teleporters += !m.teleporters.empty();
        announcers += !m.announcers.empty();
    }
    EXPECT_GE(surf, 10);
    EXPECT_GE(lifts, 5);
    EXPECT_GE(teleporters, 5);
    EXPECT_GE(announcers, 5);
}

TEST(Courses, GentleEnoughForAHoppingBody) {
    // Consecutive hop waypoints: no step up a jump cannot make.
    for (std::string_view name : kMapNames) {
        MapData m = maps::generateCourse(std::string(name));
        for (std::size_t i = 1; i < m.waypoints.size(); ++i) {
            const auto& a = m.waypoints[i - 1];
            const auto& b = m.waypoints[i];
            // The segment of the earlier waypoint decides how the gap is crossed. Only the climb
            // is limited: from height 1.0 a hop to 1.4 passes and one to 1.5 fails, while a drop
            // gives a negative difference and always passes.
            if (a.segment == Segment::Hop) {
                EXPECT_LE(b.position.y - a.position.y, 0.45f) << name << " waypoint " << i;
            }
        }
    }
}
