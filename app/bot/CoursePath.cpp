/*
 * Turns a position into a place on the waypoint polyline: a leg, a fraction within it and the
 * course distance the two add up to. advance moves that place on from the current leg, while
 * relocate picks it from all legs, and both measure with legDistance. lookahead reads the stored
 * place and takes no position, so one of those two has to run first for each new position.
 */
#include "app/bot/CoursePath.h"

#include <algorithm>
#include <limits>

namespace bot {

namespace {

using scenes::Segment;

// Height differences count less than sideways ones: a jump arc is up to a
// unit above the floor line, but a metre to the side is another platform.
constexpr float kHeightWeight = 0.35f;
constexpr int kLegsLookedAhead = 3;
constexpr float kTeleportArrival = 4.0f;  // near the destination: the leg is done

float weightedLength(vec3 d) {
    d.y *= kHeightWeight;
    return glm::length(d);
}

}  // namespace

CoursePath::CoursePath(std::vector<scenes::WaypointDef> waypoints) : points_(std::move(waypoints)) {
    cumulative_.push_back(0.0f);
    for (std::size_t i = 1; i < points_.size(); ++i) {
        const bool jump = points_[i - 1].segment == Segment::Teleport;
        // A teleport leg adds no length, so both its ends share one distance: a 5 unit hop, then a
        // teleport, gives 0, 5, 5.
        cumulative_.push_back(cumulative_.back() + (jump ? 0.0f : glm::length(points_[i].position - points_[i - 1].position)));
    }
}

float CoursePath::legDistance(int leg, const vec3& feet, float& t) const {
    const vec3& a = pointAt(leg);
    const vec3& b = pointAt(leg + 1);
    if (kindOf(leg) == Segment::Teleport) {
        t = 0.0f;
        return weightedLength(feet - a);
    }
    const vec3 ab = b - a;
    const float len2 = glm::dot(ab, ab);
    // A leg of zero length would divide by zero, so it counts as its start point. Height is
    // weighted only in the distance returned, not in this projection.
    t = len2 > 0.0f ? std::clamp(glm::dot(feet - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
    return weightedLength(feet - (a + ab * t));
}

void CoursePath::advance(const vec3& feet) {
    if (empty()) return;
    // A finished teleport leg: the player stands at its far end.
    if (kindOf(leg_) == Segment::Teleport && leg_ + 1 < legCount() &&
        weightedLength(feet - pointAt(leg_ + 1)) < kTeleportArrival) {
        ++leg_;
        t_ = 0.0f;
    }
    float best = std::numeric_limits<float>::max();
    int bestLeg = leg_;
    float bestT = t_;
    for (int l = leg_; l < std::min(legCount(), leg_ + kLegsLookedAhead); ++l) {
        // Never skip past a teleporter that has not been touched yet.
        if (l > leg_ && kindOf(l - 1) == Segment::Teleport) break;
        float t = 0.0f;
        const float d = legDistance(l, feet, t);
        // At a shared waypoint two legs measure the same; the margin keeps the earlier one, so
        // rounding cannot flip the leg.
        if (d < best - 1e-4f) {
            best = d;
            bestLeg = l;
            bestT = t;
        }
    }
    leg_ = bestLeg;
    t_ = bestT;
    progress_ = cumulative_[static_cast<std::size_t>(leg_)] + (cumulative_[static_cast<std::size_t>(leg_) + 1] - cumulative_[static_cast<std::size_t>(leg_)]) * t_;
}

void CoursePath::relocate(const vec3& feet) {
    if (empty()) return;
    float best = std::numeric_limits<float>::max();
    for (int l = 0; l < legCount(); ++l) {
        float t = 0.0f;
        const float d = legDistance(l, feet, t);
        if (d < best) {
            best = d;
            leg_ = l;
            t_ = t;
        }
    }
    progress_ = cumulative_[static_cast<std::size_t>(leg_)] + (cumulative_[static_cast<std::size_t>(leg_) + 1] - cumulative_[static_cast<std::size_t>(leg_)]) * t_;
}

vec3 CoursePath::lookahead(float ahead) const {
    if (empty()) return vec3(0.0f);
    if (kindOf(leg_) == Segment::Teleport) return pointAt(leg_);
    vec3 at = glm::mix(pointAt(leg_), pointAt(leg_ + 1), t_);
    int l = leg_;
    while (ahead > 0.0f) {
        const vec3 end = pointAt(l + 1);
        const float left = glm::length(end - at);
        // With 5 ahead and 2 left on this leg, the walk carries 3 over to the next.
        if (left >= ahead) return at + (end - at) * (ahead / std::max(left, 1e-6f));
        ahead -= left;
        at = end;
        ++l;
        if (l >= legCount() || kindOf(l) == Segment::Teleport) return at;
    }
    return at;
}

}  // namespace bot
