// The race clock's rules, as functions over RaceClock. There is no referee:
// every racer's copy runs these on the room's "val" and the server time and
// so agrees on the phase. raceController calls them from its frame step; a
// test runs them on plain numbers.
//
// The waiting phase lasts `waitingSeconds` from "val". Below 5 s left, with
// another racer present, the racers freeze at the start and the countdown
// shows whole seconds (then "START" under 0.2 s). At its end the race
// begins, or, alone in the room, the waiting phase starts over; a copy that
// gets there more than 1 s late (it joined after the start) watches instead.
#pragma once

#include <string>

namespace multiplayer::race {

// --- Constants -------------------------------------------------------------
inline constexpr double kFreezeBelow = 5.0;      // seconds left when the racers freeze
inline constexpr double kStartShownBelow = 0.2;  // seconds left when the countdown reads "START"
inline constexpr double kLateBy = 1.0;           // a copy this late for the start watches instead

// The numbers one copy's clock is made of (server-time seconds).
struct RaceClock {
    double startedAt = 0.0;        // "val": when the waiting phase began
    double waitingSeconds = 30.0;  // its length
    double ranFrom = -1.0;         // the "val" the last race began from
};

// Seconds since "val".
double secondsSinceVal(const RaceClock& c, double now);
// Seconds left of the waiting phase (negative once it is over).
double secondsToStart(const RaceClock& c, double now);
// The race just run has no new "val" yet (its winner's write is on its way):
// its old clock would read as a start missed long ago, so nothing is decided.
bool awaitingNewVal(const RaceClock& c);
// The racers are held still at the start.
bool frozen(double secondsLeft, bool othersPresent);
// The countdown's text: "Race starts in: 12" while moving, "4" .. "1" then
// "START" while frozen (whole seconds rounded up).
std::string countdownText(double secondsLeft, bool frozen);

enum class StartCall {
    Wait,     // the waiting phase goes on
    Begin,    // the race begins
    Restart,  // nobody to race: a new waiting phase
    Watch,    // arrived too late for this start: watch the race
};
StartCall startCall(const RaceClock& c, double now, bool othersPresent);

// The race clock of the running phase: seconds since the start.
float runningSeconds(const RaceClock& c, double now);

}  // namespace multiplayer::race
