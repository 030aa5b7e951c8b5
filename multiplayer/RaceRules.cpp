#include "multiplayer/RaceRules.h"

#include <cmath>

namespace multiplayer::race {

namespace {
std::string wholeSecondsUp(double seconds) {
    return std::to_string(static_cast<long long>(std::ceil(seconds)));
}
}  // namespace

double secondsSinceVal(const RaceClock& c, double now) { return now - c.startedAt; }

double secondsToStart(const RaceClock& c, double now) { return c.waitingSeconds - secondsSinceVal(c, now); }

bool awaitingNewVal(const RaceClock& c) { return c.startedAt == c.ranFrom; }

bool frozen(double secondsLeft, bool othersPresent) { return secondsLeft < kFreezeBelow && othersPresent; }

std::string countdownText(double secondsLeft, bool isFrozen) {
    if (!isFrozen) return "Race starts in: " + wholeSecondsUp(secondsLeft);
    return secondsLeft < kStartShownBelow ? "START" : wholeSecondsUp(secondsLeft);
}

StartCall startCall(const RaceClock& c, double now, bool othersPresent) {
    const double since = secondsSinceVal(c, now);
    if (!(since > c.waitingSeconds)) return StartCall::Wait;
    if (since > c.waitingSeconds + kLateBy) return StartCall::Watch;
    return othersPresent ? StartCall::Begin : StartCall::Restart;
}

float runningSeconds(const RaceClock& c, double now) {
    return static_cast<float>(now - c.startedAt - c.waitingSeconds);
}

}  // namespace multiplayer::race
