#include "app/bot/Bot.h"

#include "core/Globals.h"
#include "platform/engine/GameObject.h"
#include "platform/physics/CharacterController.h"
#include "run/BHopController.h"

#include <algorithm>
#include <cmath>

namespace bot {

namespace {

using scenes::Segment;

constexpr float kOriginHeight = 1.1f;
constexpr float kJumpedAway = 3.0f;   // moved further than this in one frame: respawn, restart, teleport
constexpr float kHoldDeadband = 4.0f;  // degrees of heading error a coasting bot lets pass
constexpr float kDegrees = 57.29578f;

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

bool Bot::gainPays(const BHopController& b, const vec3& direction) {
    Flight f;
    f.origin = b.gameObject().transform().position();
    f.direction = direction;
    f.speed = b.speed;
    f.verticalSpeed = b.velocity.y;
    f.gravity = b.gravity;
    f.gainPerSecond = b.bonusSpeed;
    f.gainSeconds = 10.0f;
    const Landing withGain = predictor_.predict(f);
    if (withGain.safe) return true;
    f.gainSeconds = 0.0f;
    const Landing coasting = predictor_.predict(f);
    // Neither lands well: keep the speed up, a longer hop more often clears a gap.
    return !coasting.safe && !withGain.deadly;
}

BotAction Bot::decide(const BHopController& b, float dt) {
    BotAction act;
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

    // 5. Stuck: the run clock moves on but the course does not.
    if (Globals::Time < lastRunTime_) {  // restarted: the clock went back to 0
        bestProgress_ = -1.0f;
    }
    lastRunTime_ = Globals::Time;
    if (path_.progress() > bestProgress_ + 0.5f) {
        bestProgress_ = path_.progress();
        lastImprovementTime_ = Globals::Time;
    } else if (Globals::Time - lastImprovementTime_ > kStuckSeconds) {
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
        gaining_ = false;
    } else if ((wasGrounded_ && !grounded) || ++framesSinceEvaluation_ >= tuning_.evaluateEvery) {
        gaining_ = gainPays(b, direction);
        framesSinceEvaluation_ = 0;
    }
    wasGrounded_ = grounded;

    act.steer = towards(error, gaining_ && !grounded);
    lastSteer_ = act.steer;
    return act;
}

}  // namespace bot
