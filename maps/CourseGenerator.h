// Builds the course of a map from its scene name alone: the same name
// always gives the same course, so the files under maps/data can be
// regenerated and compared. Courses are laid out for the movement model:
// a forward speed of 4, classic hops of about 0.69 s (2.7 units) and 0.9
// high, speedrun hops of about 0.87 s; gaps stay well under a hop,
// step-ups under half a jump, turns gentle.
#pragma once

#include "scenes/MapData.h"

#include <string>

namespace maps {

// Which optional parts a course has (decided from the name).
struct CourseFeatures {
    bool surf = false;
    bool lift = false;
    bool teleporter = false;
    bool announcers = false;
    bool spinner = false;
};

CourseFeatures featuresFor(const std::string& sceneName);
scenes::MapData generateCourse(const std::string& sceneName);

}  // namespace maps
