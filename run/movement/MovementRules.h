// The movement rules of the bunny-hop body, as functions over MovementState.
// BHopController calls them from the frame step, the physics step and the
// contact handlers; `sim`, a bot or a replay run exactly the same code.
//
// Several rules are deliberate quirks of the game and are kept as they are:
// classic play forgets all speed on any touch and on landing; the speedrun
// wall penalty fires once per air phase; a speed jump of more than 10 within
// one check resets the speed.
#pragma once

#include "run/movement/MovementState.h"

namespace run::movement {

// --- Constants -------------------------------------------------------------
inline constexpr float kDefSpeed = 4.0f;
inline constexpr float kJumpSpeed = 5.2f;            // launch speed of every jump
inline constexpr float kClassicGravity = 15.0f;
inline constexpr float kSpeedrunGravity = 12.0f;
inline constexpr float kClassicBonusSpeed = 7.0f;    // speed per second of turning
inline constexpr float kSpeedrunBonusSpeed = 1.0f;
inline constexpr float kSpeedrunBonusSpeedFast = 0.3f;  // above kSpeedrunFastFrom
inline constexpr float kSpeedrunFastFrom = 10.0f;    // strictly above this, gain slows
inline constexpr float kSurfRampGravity = 20.0f;     // world gravity while on a ramp
inline constexpr float kSpeedCheckInterval = 0.1f;   // seconds between speed-jump checks
inline constexpr float kSpeedJumpLimit = 10.0f;      // more than this between checks is a cheat
inline constexpr float kFloorNormalY = 0.25f;        // speedrun: normals at least this upright are floors
inline constexpr float kWallKeepPercent = 80.0f;     // speedrun wall hit keeps 80 % of the speed
inline constexpr float kWallPenaltyMinSpeed = 5.0f;  // below this a wall hit resets to defSpeed

inline constexpr char kTagSurfRamp[] = "SurfPlanka";
inline constexpr char kTagDeadly[] = "Deadly";
inline constexpr char kTagFinish[] = "Finish";
inline constexpr char kTagTeleport[] = "Teleport";

enum class Scheme { None, Buttons, Joystick };

// Per-mode constants, taken when the player object starts.
void applyModeConstants(MovementState& s, bool speedrun);

// Frame step 1: a turn is active this frame. `factor` is 1 for the buttons,
// the JoySens factor for the joystick. Turning on a ramp gains nothing.
void applyTurnGain(MovementState& s, float dt, float factor);

// Frame step 2 (after animOn): jump and landing rules on a grounded frame.
// With Scheme::None there is no ground handling at all.
void groundContact(MovementState& s, Scheme scheme, bool isJumping);

// Frame step 4, character-controller motion: rebuilds velocity and returns
// the displacement to move by.
engine::vec3 controllerMotion(MovementState& s, const engine::vec3& forward, float dt);

// Frame step 4, free-body motion: the world gravity to set and the body's
// new velocity, given its current vertical velocity.
struct FreeBodyMotion {
    engine::vec3 worldGravity{0.0f};
    engine::vec3 bodyVelocity{0.0f};
};
FreeBodyMotion freeBodyMotion(MovementState& s, const engine::vec3& forward, float bodyVelocityY, float dt);

// Physics step: the speedrun gain curve, then the speed-jump check.
void speedrunCurve(MovementState& s);
void speedJumpCheck(MovementState& s, float dt);

// Contact step 5: speed on a controller touch with this surface normal.
void contactSpeed(MovementState& s, float normalY);

// Surf mode: a touch that decides whether we are on a ramp (the caller then
// calls SurfEnable(s.issurfing)).
void rampTouched(MovementState& s, bool isRamp);
// Every physics step while the free body touches something. `buttonsHeld`
// is the steering-button count; `contactY` the first contact point's y.
void rampContinuing(MovementState& s, int buttonsHeld, const engine::vec3& firstContact, float dt);
void rampLeft(MovementState& s);

}  // namespace run::movement
