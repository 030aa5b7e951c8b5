#include "app/bot/LandingPredictor.h"

#include "platform/engine/GameObject.h"
#include "platform/physics/PhysicsWorld.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace bot {

namespace {

constexpr float kStep = 1.0f / 30.0f;
constexpr float kMaxFlight = 2.5f;      // longer than any jump: the body is falling off the course
constexpr float kOriginHeight = 1.1f;   // player origin above the floor it stands on
constexpr float kEdgeMargin = 0.55f;    // the capsule (radius 0.5) lands clear of both edges
constexpr float kClearanceStep = 0.15f;
constexpr float kMaxClearance = 1.2f;
constexpr float kStepTolerance = 0.6f;  // floor under the margin points may differ this much

}  // namespace

void LandingPredictor::forgetFloors() {
    if (++stamp_ != 0) return;
    for (FloorProbe& p : probes_) p.stamp = 0;  // wrapped: no slot may look filled
    stamp_ = 1;
}

LandingPredictor::FloorProbe LandingPredictor::castForFloor(const vec3& from, float reach) const {
    FloorProbe out;
    physics::RaycastHit hit;
    if (!world_.raycast(from, vec3(0.0f, -1.0f, 0.0f), reach, hit)) return out;
    // The player's own capsules say nothing about the floor.
    if (!hit.collider || (hit.object && hit.object->tag() == "Player")) return out;
    out.assigned = true;
    out.point = hit.point;
    out.deadly = hit.object && hit.object->tag() == "Deadly";
    out.found = hit.normal.y > 0.5f;  // a wall face is not somewhere to land
    return out;
}

bool LandingPredictor::floorBelow(const vec3& from, float reach, vec3& point, bool& deadly) const {
    constexpr std::size_t kProbes = 2048;  // a power of two, well above one decision's rays
    if (probes_.empty()) probes_.resize(kProbes);
    if (filledStamp_ != stamp_) {
        filledStamp_ = stamp_;
        filled_ = 0;
    }
    const std::uint32_t key[4] = {std::bit_cast<std::uint32_t>(from.x), std::bit_cast<std::uint32_t>(from.y),
                                  std::bit_cast<std::uint32_t>(from.z), std::bit_cast<std::uint32_t>(reach)};
    std::uint32_t h = 2166136261u;
    for (std::uint32_t k : key) h = (h ^ k) * 16777619u;
    std::size_t slot = h & (kProbes - 1);
    const FloorProbe* known = nullptr;
    for (;; slot = (slot + 1) & (kProbes - 1)) {
        const FloorProbe& p = probes_[slot];
        if (p.stamp != stamp_) break;  // a free slot: not asked yet
        if (std::equal(key, key + 4, p.key)) {
            known = &p;
            break;
        }
    }
    FloorProbe probe;
    if (known) {
        probe = *known;
    } else {
        probe = castForFloor(from, reach);
        if (filled_ < kProbes / 2) {  // half full at most, so probe runs stay short
            std::copy(key, key + 4, probe.key);
            probe.stamp = stamp_;
            probes_[slot] = probe;
            ++filled_;
        }
    }
    if (probe.assigned) {
        point = probe.point;
        deadly = probe.deadly;
    }
    return probe.found;
}

Landing LandingPredictor::predict(const Flight& f) const {
    Landing out;
    vec3 p = f.origin;
    float speed = f.speed;
    float vy = f.verticalSpeed;
    for (float t = 0.0f; t < kMaxFlight; t += kStep) {
        if (t < f.gainSeconds) speed += f.gainPerSecond * kStep;
        vy -= f.gravity * kStep;
        p += f.direction * (speed * kStep);
        p.y += vy * kStep;
        if (vy >= 0.0f) continue;
        vec3 floor{0.0f};
        bool deadly = false;
        // From last step's height down to the feet: did the body pass a floor?
        const float reach = kOriginHeight - vy * kStep + 0.05f;
        if (!floorBelow(p + vec3(0.0f, -vy * kStep, 0.0f), reach, floor, deadly)) continue;
        out.point = floor;
        out.seconds = t + kStep;
        out.deadly = deadly;
        if (deadly) return out;
        // How far the floor reaches before and after the landing point along
        // the flight: a capsule of radius 0.5 needs more than that each way.
        float clearance = kMaxClearance;
        for (float side : {-1.0f, 1.0f}) {
            for (float o = kClearanceStep; o <= kMaxClearance; o += kClearanceStep) {
                vec3 q{0.0f};
                bool d = false;
                const vec3 from = floor + f.direction * (side * o) + vec3(0.0f, kStepTolerance, 0.0f);
                if (!floorBelow(from, 2.0f * kStepTolerance, q, d) || d) {
                    clearance = std::min(clearance, o - kClearanceStep);
                    break;
                }
            }
        }
        out.clearance = clearance;
        const bool safe = clearance >= kEdgeMargin;
        out.safe = safe;
        return out;
    }
    return out;  // still falling: off the course
}

}  // namespace bot
