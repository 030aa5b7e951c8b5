#include "maps/CourseGenerator.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace maps {

using scenes::Box;
using scenes::ColliderDef;
using scenes::MapData;
using scenes::Segment;
using scenes::vec3;

namespace {

// --- Tuning, in world units, from the movement model ----------------------
constexpr float kHopLength = 2.7f;       // classic hop at speed 4
constexpr float kMinGap = 0.6f, kMaxGap = 1.2f;   // under half a hop: a gentle correction always clears it
constexpr float kMinBlock = 3.5f, kMaxBlock = 5.5f;  // longer than a hop: one landing per block at least
constexpr float kMaxStepUp = 0.4f;       // a jump rises 0.9
constexpr float kMaxTurnPerBlock = 8.0f; // degrees
constexpr float kMaxHeading = 40.0f;     // courses never turn back on themselves
constexpr float kSpawnHeight = 1.1f;     // player origin above the floor
constexpr float kCheckpointSpacing = 45.0f;
constexpr float kLiftEarliest = 110.0f;  // a lift only works 10 s after the scene starts
constexpr float kLiftRise = 5.0f;
// The lift carries a player well above its high platform, and how far the
// fall then carries them depends on their speed: a long platform catches both.
constexpr float kLiftLandingLength = 16.0f;
constexpr float kSurfLength = 24.0f, kSurfDrop = 2.5f, kSurfWidth = 5.0f, kSurfRoll = 35.0f;
constexpr float kTeleportJump = 24.0f;
constexpr float kDeadlyDepth = 5.0f;     // below the lowest platform

// splitmix64 over an FNV-1a hash of the name: the same on every machine.
class Random {
public:
    explicit Random(const std::string& seed) {
        std::uint64_t h = 1469598103934665603ull;
        for (unsigned char c : seed) h = (h ^ c) * 1099511628211ull;
        state_ = h;
    }
    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    float uniform(float lo, float hi) { return lo + (hi - lo) * static_cast<float>(next() >> 40) / 16777216.0f; }
    int range(int lo, int hi) { return lo + static_cast<int>(next() % static_cast<std::uint64_t>(hi - lo + 1)); }
    bool chance(float p) { return uniform(0.0f, 1.0f) < p; }

private:
    std::uint64_t state_;
};

float radians(float deg) { return deg * 3.14159265358979f / 180.0f; }
vec3 direction(float yaw) { return {std::sin(radians(yaw)), 0.0f, std::cos(radians(yaw))}; }

// The course is laid platform by platform from a cursor: the middle of the
// front edge of the last platform, at its top.
class Builder {
public:
    Builder(const std::string& name, Random& rng) : rng_(rng) { map_.name = name; }

    vec3 cursor{0.0f};
    float heading = 0.0f;
    float travelled = 0.0f;  // along the waypoints

    // A platform `length` long starting `gap` ahead of the cursor, its top
    // `rise` above the cursor. Returns the centre of its top.
    vec3 platform(const std::string& name, float gap, float length, float width, float rise, const std::string& tag = {}) {
        vec3 dir = direction(heading);
        vec3 top = cursor + dir * (gap + length * 0.5f) + vec3(0.0f, rise, 0.0f);
        ColliderDef c;
        c.name = name;
        c.box.center = top - vec3(0.0f, 0.5f, 0.0f);
        c.box.size = {width, 1.0f, length};
        c.box.rotation = {0.0f, heading, 0.0f};
        c.tag = tag;
        map_.colliders.push_back(c);
        extend(top, std::max(length, width));
        cursor = top + dir * (length * 0.5f);
        lastWidth_ = width;
        lastLength_ = length;
        return top;
    }

    void waypoint(const vec3& p, Segment segment) {
        if (!map_.waypoints.empty() && map_.waypoints.back().segment != Segment::Teleport)
            travelled += glm::length(p - map_.waypoints.back().position);
        map_.waypoints.push_back({p, segment});
    }

    // A trigger column standing on the platform whose top centre is `top`.
    Box column(const vec3& top, float height, float depth) const {
        Box b;
        b.center = top + vec3(0.0f, height * 0.5f, 0.0f);
        b.size = {lastWidth_, height, depth};
        b.rotation = {0.0f, heading, 0.0f};
        return b;
    }

    void turnGently(float maxTurn) {
        float turn = rng_.uniform(-maxTurn, maxTurn);
        // Lean back towards the course's main direction near the limit.
        if (heading + turn > kMaxHeading || heading + turn < -kMaxHeading) turn = -turn;
        heading += turn;
    }

    void extend(const vec3& p, float reach) {
        lo_ = glm::min(lo_, p - vec3(reach));
        hi_ = glm::max(hi_, p + vec3(reach));
    }

    MapData& map() { return map_; }
    float lastLength() const { return lastLength_; }
    vec3 lo() const { return lo_; }
    vec3 hi() const { return hi_; }

private:
    Random& rng_;
    MapData map_;
    float lastWidth_ = 6.0f;
    float lastLength_ = 6.0f;
    vec3 lo_{1e9f}, hi_{-1e9f};
};

void addSurf(Builder& b, int index) {
    // A V-shaped trough of two ramps running down the course: a free body
    // slides along its bottom, a walking body hops along it.
    vec3 start = b.cursor;
    vec3 dir = direction(b.heading);
    vec3 end = start + dir * kSurfLength - vec3(0.0f, kSurfDrop, 0.0f);
    vec3 mid = (start + end) * 0.5f;
    float pitch = std::atan2(kSurfDrop, kSurfLength) * 180.0f / 3.14159265358979f;
    float rampLength = std::sqrt(kSurfLength * kSurfLength + kSurfDrop * kSurfDrop);
    for (int side : {-1, 1}) {
        vec3 rot{pitch, b.heading, side * kSurfRoll};
        engine::quat q = engine::fromEuler(rot);
        // The ramp's inner top edge lies on the trough's bottom line.
        vec3 center = mid + q * vec3(side * kSurfWidth * 0.5f, -0.5f, 0.0f);
        ColliderDef c;
        c.name = std::string(side < 0 ? "surf_left_" : "surf_right_") + std::to_string(index);
        c.box = {center, {kSurfWidth, 1.0f, rampLength}, rot};
        c.tag = scenes::kTagSurf;
        b.map().colliders.push_back(c);
        b.extend(center, rampLength);
    }
    b.waypoint(start, Segment::Surf);
    b.cursor = end;
}

}  // namespace

CourseFeatures featuresFor(const std::string& sceneName) {
    Random rng("features:" + sceneName);
    CourseFeatures f;
    f.surf = rng.chance(0.45f);
    f.lift = rng.chance(0.4f);
    f.teleporter = rng.chance(0.4f);
    f.announcers = rng.chance(0.6f);
    f.spinner = rng.chance(0.3f);
    return f;
}

MapData generateCourse(const std::string& sceneName) {
    Random rng(sceneName);
    CourseFeatures f = featuresFor(sceneName);
    float target = rng.uniform(60.0f, 200.0f);
    if (f.lift && target < kLiftEarliest + 40.0f) target = kLiftEarliest + 40.0f;

    Builder b(sceneName, rng);
    MapData& m = b.map();

    // Start: a long platform; the run begins at its back end.
    b.cursor = vec3(0.0f, 0.0f, -1.0f);
    vec3 start = b.platform("start", 0.0f, 8.0f, 6.0f, 0.0f);
    m.player.position = start - direction(0.0f) * 3.0f + vec3(0.0f, kSpawnHeight, 0.0f);
    m.player.yaw = 0.0f;
    b.waypoint(m.player.position - vec3(0.0f, kSpawnHeight, 0.0f), Segment::Hop);
    b.waypoint(start, Segment::Hop);
    m.billboards.push_back({"map_sign", start + vec3(0.0f, 3.5f, 3.0f), sceneName});

    int blocks = 0, corners = 0, checkpoint = 0, surfs = 0;
    float spacing = std::min(kCheckpointSpacing, target / 3.0f);
    float nextCheckpoint = spacing;
    bool liftDone = !f.lift, teleportDone = !f.teleporter, surfDone = !f.surf;
    int announcersLeft = f.announcers ? rng.range(1, 3) : 0;
    // Checkpoints go on the first platform past each spacing mark.
    auto maybeCheckpoint = [&](const vec3& top) {
        if (b.travelled < nextCheckpoint || b.travelled >= target - 10.0f) return false;
        ++checkpoint;
        m.checkpoints.push_back({checkpoint, b.column(top, 3.0f, std::min(2.0f, b.lastLength()))});
        m.respawnPoints.push_back({checkpoint, {top + vec3(0.0f, kSpawnHeight, 0.0f), b.heading}});
        nextCheckpoint += spacing;
        return true;
    };

    while (b.travelled < target) {
        float progress = b.travelled / target;
        if (!surfDone && progress > 0.3f) {
            b.platform("surf_entry_" + std::to_string(surfs), rng.uniform(kMinGap, kMaxGap), 5.0f, 6.0f, 0.0f);
            b.waypoint(b.cursor - direction(b.heading) * 2.5f, Segment::Hop);
            addSurf(b, surfs++);
            vec3 exit = b.platform("surf_exit_" + std::to_string(surfs - 1), 0.0f, 6.0f, 6.0f, 0.0f);
            b.waypoint(exit, Segment::Hop);
            maybeCheckpoint(exit);
            surfDone = true;
            continue;
        }
        if (!liftDone && b.travelled > kLiftEarliest) {
            vec3 base = b.platform("lift_base", rng.uniform(kMinGap, kMaxGap), 10.0f, 6.0f, 0.0f);
            // The column stands on the whole base: the player lands inside it
            // and rises until it clears the high platform's front face.
            m.lifts.push_back({b.column(base, 24.0f, 10.0f)});
            b.waypoint(base - direction(b.heading) * 4.0f, Segment::Lift);
            vec3 top = b.platform("lift_top", 0.0f, kLiftLandingLength, 6.0f, kLiftRise);
            // A wall from the base up to the high platform's top, so a low jump
            // cannot pass beneath the platform. It stands a little proud of the
            // platform's front face: a body rising along it must not catch on
            // the seam between two boxes.
            ColliderDef wall;
            wall.name = "lift_wall";
            wall.box.center = top - direction(b.heading) * (kLiftLandingLength * 0.5f - 0.45f) -
                              vec3(0.0f, kLiftRise * 0.5f, 0.0f);
            wall.box.size = {6.0f, kLiftRise, 1.0f};
            wall.box.rotation = {0.0f, b.heading, 0.0f};
            m.colliders.push_back(wall);
            b.waypoint(top, Segment::Hop);
            maybeCheckpoint(top);
            liftDone = true;
            continue;
        }
        if (!teleportDone && progress > 0.55f) {
            vec3 pad = b.platform("teleport_platform", rng.uniform(kMinGap, kMaxGap), 6.0f, 6.0f, 0.0f);
            vec3 dir = direction(b.heading);
            scenes::TeleporterDef t;
            t.box = {b.cursor - dir * 0.5f + vec3(0.0f, 1.25f, 0.0f), {6.0f, 2.5f, 0.5f}, {0.0f, b.heading, 0.0f}};
            b.cursor = b.cursor + dir * kTeleportJump + vec3(0.0f, 2.0f, 0.0f);
            vec3 landing = b.platform("teleport_landing", 0.0f, 8.0f, 6.0f, 0.0f);
            t.destination.position = landing - direction(b.heading) * 2.5f + vec3(0.0f, kSpawnHeight, 0.0f);
            t.destination.yaw = b.heading;
            m.teleporters.push_back(t);
            b.waypoint(pad, Segment::Hop);
            b.waypoint(t.box.center - vec3(0.0f, 1.25f, 0.0f), Segment::Teleport);
            b.waypoint(landing, Segment::Hop);
            maybeCheckpoint(landing);
            teleportDone = true;
            continue;
        }
        if (rng.chance(0.2f)) {
            // A corner: a wide square where the course changes direction.
            b.turnGently(25.0f);
            vec3 c = b.platform("corner_" + std::to_string(corners++), rng.uniform(kMinGap, kMaxGap), 7.0f, 7.0f, 0.0f);
            b.waypoint(c, Segment::Hop);
            maybeCheckpoint(c);
            continue;
        }
        int row = rng.range(3, 6);
        for (int i = 0; i < row; ++i) {
            b.turnGently(kMaxTurnPerBlock);
            float rise = rng.uniform(-0.4f, kMaxStepUp);
            vec3 top = b.platform("block_" + std::to_string(blocks++), rng.uniform(kMinGap, kMaxGap),
                                  rng.uniform(kMinBlock, kMaxBlock), rng.uniform(3.0f, 5.0f), rise);
            b.waypoint(top, Segment::Hop);
            if (!maybeCheckpoint(top) && announcersLeft > 0 && rng.chance(0.25f)) {
                --announcersLeft;
                scenes::AnnouncerDef a;
                a.box = b.column(top, 3.0f, std::min(2.0f, b.lastLength()));
                int kind = rng.range(1, 7);  // at least one clip
                a.isImpressive = kind & 1;
                a.isPerfect = kind & 2;
                a.isGodlike = kind & 4;
                m.announcers.push_back(a);
            }
        }
    }

    vec3 finish = b.platform("finish", rng.uniform(kMinGap, kMaxGap), 8.0f, 8.0f, 0.0f, scenes::kTagFinish);
    b.waypoint(finish, Segment::Hop);
    if (f.spinner) m.spinners.push_back({"spinner", finish + vec3(0.0f, 4.0f, 0.0f)});

    // One deadly floor under the whole course.
    vec3 lo = b.lo(), hi = b.hi();
    ColliderDef floor;
    floor.name = "deadly_floor";
    floor.box.center = {(lo.x + hi.x) * 0.5f, lo.y - kDeadlyDepth, (lo.z + hi.z) * 0.5f};
    floor.box.size = {hi.x - lo.x + 40.0f, 1.0f, hi.z - lo.z + 40.0f};
    floor.tag = scenes::kTagDeadly;
    m.colliders.push_back(floor);

    m.length = b.travelled;
    return m;
}

}  // namespace maps
