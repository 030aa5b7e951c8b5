#include "app/bot/Bot.h"

#include "core/Globals.h"
#include "platform/engine/GameObject.h"
#include "platform/physics/CharacterController.h"
#include "run/BHopController.h"

#include <algorithm>
#include <cmath>

namespace bot {

namespace {

// The player's current flight as the landing predictor reads it.
Flight flightOf(const BHopController& b, const vec3& direction) {
    Flight f;
    f.origin = b.gameObject().transform().position();
    f.direction = direction;
    f.speed = b.speed;
    f.verticalSpeed = b.velocity.y;
    f.gravity = b.gravity;
    f.gainPerSecond = b.bonusSpeed;
    return f;
}

using scenes::Segment;

constexpr float kOriginHeight = 1.1f;
constexpr float kJumpedAway = 3.0f;   // moved further than this in one frame: respawn, restart, teleport
constexpr float kHoldDeadband = 4.0f;  // degrees of heading error a coasting bot lets pass
constexpr float kDegrees = 57.29578f;
constexpr float kStillDistance = 0.05f;
constexpr float kWedgedSeconds = 1.0f;
// Turning spells tried for the rest of a jump: all of it, then from
// kMaxPartialGain down in steps (a jump lasts 0.69 s in classic play).
constexpr float kWholeJump = 10.0f;
constexpr float kMaxPartialGain = 0.6f;
constexpr float kGainStep = 0.05f;

float wrapDegrees(float a) {
    while (a > 180.0f) a -= 360.0f;
    while (a <= -180.0f) a += 360.0f;
    return a;
}

}  // namespace

Bot::Bot(CoursePath path, physics::PhysicsWorld& world, BotTuning tuning)
    : path_(std::move(path)), predictor_(world), tuning_(tuning) {}

Steer Bot::towards(float error, bool keepTurning) const {
    if (keepTurning) {
        // Swing about the heading: hold the current side until the error
        // crosses over, so the turn is active on every frame.
        if (lastSteer_ == Steer::Right && error > -1.0f) return Steer::Right;
        if (lastSteer_ == Steer::Left && error < 1.0f) return Steer::Left;
        return error >= 0.0f ? Steer::Right : Steer::Left;
    }
    if (std::fabs(error) <= kHoldDeadband) return Steer::None;
    return error > 0.0f ? Steer::Right : Steer::Left;
}

bool Bot::planStillSafe(const BHopController& b, const vec3& direction) const {
    Flight f = flightOf(b, direction);
    f.gainSeconds = gainLeft_;
    return predictor_.predict(f).safe;
}

float Bot::safeGain(const BHopController& b, const vec3& direction) {
    Flight f = flightOf(b, direction);
    // Longest turn first: the more speed, the sooner the finish. A shorter
    // turn lands shorter, so one of them nearly always meets the next floor.
    // When none is safe, the one that lands furthest from an edge.
    float best = 0.0f, bestClearance = -1.0f;
    auto consider = [&](float seconds) {
        f.gainSeconds = seconds;
        const Landing l = predictor_.predict(f);
        if (l.safe) return true;
        if (!l.deadly && l.clearance > bestClearance) {
            bestClearance = l.clearance;
            best = seconds;
        }
        return false;
    };
    if (consider(kWholeJump)) return kWholeJump;
    for (float seconds = kMaxPartialGain; seconds > 0.0f; seconds -= kGainStep)
        if (consider(seconds)) return seconds;
    if (consider(0.0f)) return 0.0f;
    return best;
}

BotAction Bot::decide(const BHopController& b, float dt) {
    BotAction act;
    predictor_.forgetFloors();  // the world has moved on since the last decision
    const engine::Transform& tr = b.gameObject().transform();
    const vec3 pos = tr.position();
    const vec3 feet = pos - vec3(0.0f, kOriginHeight, 0.0f);

    if (Globals::Dead) {
        // Let go; tap respawn unless the automatic restart does it.
        deadFor_ += dt;
        wasDead_ = true;
        if (!Globals::AutoR && deadFor_ >= kRespawnTapDelay) {
            act.tapRespawn = true;
            deadFor_ = 0.0f;
        }
        lastSteer_ = Steer::None;
        return act;
    }
    deadFor_ = 0.0f;

    // 1. Where am I.
    const bool jumped = lastPosition_ && glm::length(pos - *lastPosition_) > kJumpedAway;
    if (!lastPosition_ || wasDead_ || (jumped && path_.currentKind() != Segment::Teleport)) path_.relocate(feet);
    else path_.advance(feet);
    wasDead_ = false;
    lastPosition_ = pos;

    // 5. Stuck: the run clock moves on but the course does not, or the body
    // does not move at all (wedged in a gap narrower than the capsule).
    // Restarted (the clock went back), or not running yet (a race's waiting
    // phase keeps the clock at 0 while the racer may roam, be put back at
    // the start and be frozen there): progress counts from here.
    if (Globals::Time < lastRunTime_ || Globals::Time <= 0.0f) {
        bestProgress_ = -1.0f;
        lastImprovementTime_ = 0.0f;
        stillSince_ = Globals::Time;
    }
    lastRunTime_ = Globals::Time;
    if (!stillAt_ || glm::length(pos - *stillAt_) > kStillDistance) {
        stillAt_ = pos;
        stillSince_ = Globals::Time;
    }
    const bool wedged = Globals::Time - stillSince_ > kWedgedSeconds;
    if (path_.progress() > bestProgress_ + 0.5f) {
        bestProgress_ = path_.progress();
        lastImprovementTime_ = Globals::Time;
    }
    if (wedged || Globals::Time - lastImprovementTime_ > kStuckSeconds) {
        stillAt_.reset();
        act.tapRestart = true;
        ++restarts_;
        bestProgress_ = -1.0f;
        lastImprovementTime_ = 0.0f;
        lastSteer_ = Steer::None;
        return act;
    }

    // 2. Where to.
    const float ahead = std::clamp(b.speed * 0.6f, tuning_.minLookahead, tuning_.maxLookahead);
    const vec3 target = path_.lookahead(ahead);
    vec3 toTarget = target - pos;
    toTarget.y = 0.0f;
    const float flat = glm::length(toTarget);
    const vec3 direction = flat > 1e-4f ? toTarget / flat : tr.forward();
    const float desiredYaw = std::atan2(direction.x, direction.z) * kDegrees;
    const float error = wrapDegrees(desiredYaw - engine::yawOf(tr.rotation()));

    // 3. Gain or coast.
    const auto* cc = b.gameObject().getComponent<physics::CharacterController>();
    const bool grounded = cc && cc->enabled() && cc->isGrounded();
    const Segment kind = path_.currentKind();
    bool mayGain = kind == Segment::Hop && !b.issurfing;
    if (b.isSpeedrun && b.speed >= tuning_.speedrunCruise) mayGain = false;
    if (std::fabs(error) > 45.0f) mayGain = false;  // a sharp turn first, the speed after
    if (!mayGain) {
        gainLeft_ = 0.0f;
    } else if (wasGrounded_ && !grounded) {
        gainLeft_ = safeGain(b, direction);  // take-off: plan the whole jump
        framesSinceEvaluation_ = 0;
    } else if (++framesSinceEvaluation_ >= tuning_.evaluateEvery) {
        // Keep the plan while its landing still looks safe; plan again if not.
        framesSinceEvaluation_ = 0;
        if (!planStillSafe(b, direction)) gainLeft_ = safeGain(b, direction);
    }
    wasGrounded_ = grounded;
    const bool gaining = gainLeft_ > 0.0f && !grounded;
    gainLeft_ = std::max(0.0f, gainLeft_ - dt);

    act.steer = towards(error, gaining);
    lastSteer_ = act.steer;
    return act;
}

}  // namespace bot
