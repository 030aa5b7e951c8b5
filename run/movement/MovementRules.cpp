#include "run/movement/MovementRules.h"

#include <algorithm>

namespace run::movement {

void applyModeConstants(MovementState& s, bool speedrun) {
    s.defSpeed = kDefSpeed;
    s.gravity = speedrun ? kSpeedrunGravity : kClassicGravity;
    s.bonusSpeed = speedrun ? kSpeedrunBonusSpeed : kClassicBonusSpeed;
}

void applyTurnGain(MovementState& s, float dt, float factor) {
    if (!s.issurfing || s.flying) s.speed += s.bonusSpeed * dt * factor;
}

void groundContact(MovementState& s, Scheme scheme, bool isJumping) {
    if (scheme == Scheme::None) return;
    // Buttons jump on every ground contact by themselves; the joystick jumps
    // while its jump button is held.
    const bool wantsJump = scheme == Scheme::Buttons || isJumping;
    if (wantsJump && !s.issurfing) s.velocity.y = kJumpSpeed;
    // Intended: classic play keeps no speed across a landing.
    if (!s.isSpeedrun) s.speed = s.defSpeed;
    // Intended: every ground frame re-arms the speedrun wall penalty.
    s.toucheReset = true;
}

engine::vec3 controllerMotion(MovementState& s, const engine::vec3& forward, float dt) {
    s.velocity.x = forward.x * s.speed;
    s.velocity.z = forward.z * s.speed;
    s.velocity.y -= s.gravity * dt;
    return s.velocity * dt;
}

FreeBodyMotion freeBodyMotion(MovementState& s, const engine::vec3& forward, float bodyVelocityY, float dt) {
    FreeBodyMotion m;
    m.worldGravity = {0.0f, s.flying ? -s.gravity : -kSurfRampGravity, 0.0f};
    if (!s.flying) {
        const float t = std::clamp(dt * s.bonusSpeed * 2.0f, 0.0f, 1.0f);
        s.speed += (s.syrfstartspeed + s.surfspeed - s.speed) * t;
    }
    m.bodyVelocity = {forward.x * s.speed, bodyVelocityY, forward.z * s.speed};
    return m;
}

void speedrunCurve(MovementState& s) {
    if (s.isSpeedrun) s.bonusSpeed = s.speed > kSpeedrunFastFrom ? kSpeedrunBonusSpeedFast : kSpeedrunBonusSpeed;
}

void speedJumpCheck(MovementState& s, float dt) {
    s.hackTimer += dt;
    if (s.hackTimer > kSpeedCheckInterval) {
        // Intended: a jump of more than kSpeedJumpLimit between two checks is
        // taken for a cheat and the speed starts over.
        if (s.speed - s.lastChSpeed > kSpeedJumpLimit) s.speed = s.defSpeed;
        s.lastChSpeed = s.speed;
        s.hackTimer = 0.0f;
    }
}

void contactSpeed(MovementState& s, float normalY) {
    if (!s.isSpeedrun) {
        // Intended: classic play resets on every touch, floor or wall.
        s.speed = s.defSpeed;
        return;
    }
    if (normalY >= kFloorNormalY || !s.toucheReset) return;
    // A wall or ceiling, first hit since the last ground frame.
    if (s.speed >= kWallPenaltyMinSpeed) {
        s.speed = s.speed / 100.0f * kWallKeepPercent;
        s.toucheReset = false;
    } else {
        s.speed = s.defSpeed;  // the penalty stays armed below kWallPenaltyMinSpeed
    }
}

void rampTouched(MovementState& s, bool isRamp) {
    s.issurfing = isRamp;
    s.surfspeed = 0.0f;
    s.syrfstartspeed = s.speed;
}

void rampContinuing(MovementState& s, int buttonsHeld, const engine::vec3& firstContact, float dt) {
    if (s.issurfing) s.flying = false;
    float factor = 0.0f;
    if (buttonsHeld != 0) {
        if (s.lastpoint.y > firstContact.y)
            factor = s.surfcoef;  // descending
        else if (s.lastpoint.y < firstContact.y)
            factor = -1.0f;  // climbing
    }
    s.surfspeed += factor * s.bonusSpeed * dt;
    s.lastpoint = firstContact;
}

void rampLeft(MovementState& s) {
    if (s.issurfing) {
        s.surfspeed = 0.0f;
        s.flying = true;
    }
}

}  // namespace run::movement
