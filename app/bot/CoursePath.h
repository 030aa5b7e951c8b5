// The bot's view of a course: the map's waypoint polyline from start to
// finish, each leg with the kind of travel it needs (hop, surf, lift,
// teleport). It answers where along the course the player is and which
// point a little further on to steer at.
//
// A teleport leg joins the teleporter to its destination through the air;
// nobody travels along it, so positions are never projected onto it: while
// such a leg is current the steering point is the teleporter itself, and
// the leg counts as done once the player is near the destination.
#pragma once

#include "platform/engine/Math.h"
#include "scenes/MapData.h"

#include <vector>

namespace bot {

using engine::vec3;

class CoursePath {
public:
    explicit CoursePath(std::vector<scenes::WaypointDef> waypoints);

    bool empty() const { return points_.size() < 2; }
    int legCount() const { return static_cast<int>(points_.size()) - 1; }
    scenes::Segment kindOf(int leg) const { return points_[static_cast<std::size_t>(leg)].segment; }
    const vec3& pointAt(int index) const { return points_[static_cast<std::size_t>(index)].position; }
    float length() const { return cumulative_.back(); }

    // Follows the player from the current leg onwards (a few legs at most,
    // so a nearby later leg of a winding course is never taken for this one).
    // `feet` is the player's position at the floor (origin minus 1.1).
    void advance(const vec3& feet);
    // Finds the leg nearest to the player anywhere on the course, after a
    // respawn or restart put them somewhere else.
    void relocate(const vec3& feet);

    int leg() const { return leg_; }
    scenes::Segment currentKind() const { return kindOf(leg_); }
    // Distance travelled along the course, for progress and stuck checks.
    float progress() const { return progress_; }
    // The point `ahead` units further along the course (stopping at the
    // start of a teleport leg, and at the finish).
    vec3 lookahead(float ahead) const;

private:
    float legDistance(int leg, const vec3& feet, float& t) const;

    std::vector<scenes::WaypointDef> points_;
    std::vector<float> cumulative_;  // course length up to each waypoint
    int leg_ = 0;
    float t_ = 0.0f;  // position within the current leg, 0..1
    float progress_ = 0.0f;
};

}  // namespace bot
