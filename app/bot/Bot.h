// The course bot: plays a map with the on-screen strafe buttons, as a
// player's thumbs would, and nothing else. Deterministic: the same map,
// mode and settings give the same run, frame for frame.
//
// How it works, every frame before the engine runs it:
//
//  1. Where am I. The map's waypoints form a polyline from start to finish
//     (CoursePath). The bot projects the player's feet onto the current leg
//     or one of the next few and keeps the furthest reached; after a death,
//     respawn or restart it searches the whole course again.
//  2. Where to. It steers at a point a few units further along the course
//     (further at higher speed), never past a teleporter it has not touched.
//     The heading error to that point decides left or right.
//  3. Gain or coast. A turn held in the air adds speed (the movement rules'
//     air strafe). At every take-off and every few frames in the air the
//     LandingPredictor flies the rest of the jump with the turn held for
//     the whole jump, then for shorter spells, and casts rays for the floor
//     each comes down on. The bot turns (swinging left and right about the
//     heading, so the course line holds while the speed grows) for the
//     longest spell whose landing is on a floor, away from its edges and
//     not "Deadly"; when none is, it coasts and only corrects the heading. In speedruns speed carries over
//     landings, so it also stops gaining above a cruise speed where hops
//     grow longer than the platforms.
//  4. Segment kinds. "hop": as above. "surf": no gain on the ramp (turning
//     there gains nothing, pressing while climbing loses speed); it only
//     keeps the body on the trough line. "lift": coasts at the base speed
//     into the lift zone and on to the top floor, so the body spends long
//     enough in the zone to rise. "teleport": aims at the teleporter and
//     picks up the course again at its destination.
//  5. Trouble. Dead: it lets go of the buttons; with automatic restart off it
//     taps the dead screen's respawn button, as a player would. No progress
//     along the course for kStuckSeconds of run time (a lift still asleep, a
//     wall), or a body that has not moved for a second (wedged between two
//     platform edges): it taps the HUD's restart button and runs from the
//     start again.
//
// The bot reads the player's position, heading, speed and jump state the
// way a player reads the screen; it never writes any game state itself.
#pragma once

#include "app/bot/CoursePath.h"
#include "app/bot/LandingPredictor.h"

#include <optional>

class BHopController;
namespace physics {
class PhysicsWorld;
}

namespace bot {

// What the thumbs should be doing this frame.
enum class Steer { None, Left, Right };

struct BotAction {
    Steer steer = Steer::None;
    bool tapRespawn = false;  // the dead screen's respawn button
    bool tapRestart = false;  // the HUD's restart button
};

struct BotTuning {
    float speedrunCruise = 6.0f;  // stop gaining above this in speedruns
    float minLookahead = 2.5f;
    float maxLookahead = 5.0f;
    float evaluateEvery = 5;      // frames between landing predictions in the air
};

class Bot {
public:
    static constexpr float kStuckSeconds = 12.0f;
    static constexpr float kRespawnTapDelay = 0.25f;  // wall seconds a player takes to tap

    Bot(CoursePath path, physics::PhysicsWorld& world, BotTuning tuning = {});

    // One decision per frame; `dt` is the frame's unscaled time.
    BotAction decide(const BHopController& player, float dt);

    const CoursePath& path() const { return path_; }
    int restarts() const { return restarts_; }

private:
    Steer towards(float error, bool keepTurning) const;
    // Seconds of turning from now whose landing is safe; 0 to coast.
    float safeGain(const BHopController& player, const vec3& direction);
    bool planStillSafe(const BHopController& player, const vec3& direction) const;

    CoursePath path_;
    LandingPredictor predictor_;
    BotTuning tuning_;
    bool wasGrounded_ = true;
    bool wasDead_ = false;
    float gainLeft_ = 0.0f;  // seconds of turning still planned for this jump
    int framesSinceEvaluation_ = 0;
    float deadFor_ = 0.0f;
    float bestProgress_ = -1.0f;
    float lastImprovementTime_ = 0.0f;
    float lastRunTime_ = 0.0f;
    int restarts_ = 0;
    std::optional<vec3> lastPosition_;
    std::optional<vec3> stillAt_;  // where the body last moved noticeably
    float stillSince_ = 0.0f;
    Steer lastSteer_ = Steer::None;
};

}  // namespace bot
