// A fresh attempt: the run as it starts from the map's start, whatever came
// before it in the scene. The recorder cuts its recording where one begins
// (the restart button, a respawn at the start, the automatic restart, a
// race's start, an online player's hand-over) and puts the run into the
// attempt's starting state there; a verifier builds the scene, waits for
// the hand-over and puts its run into the same state, so both play the
// recorded frames from one state.
#pragma once

#include "run/replay/Replay.h"

#include <cstdint>
#include <optional>

namespace engine {
class Engine;
}

namespace run::replay {

// How many attempts began in this process: the recorder compares them
// between frames.
struct AttemptMarks {
    std::uint64_t handOvers = 0;  // a local player's run was set up
    std::uint64_t restarts = 0;   // a restart or a respawn at the start
    std::uint64_t carried = 0;    // a run carried over a scene reload resumed at its checkpoint
    std::uint64_t raceStarts = 0; // a race began (its racers restart together)
    int carriedCheckpoint = 0;     // where the last carried run resumed
    float carriedClock = 0.0f;     // and with which clock
};
const AttemptMarks& attemptMarks();
void markHandOver();
void markRestart();
void markCarried(int checkpoint, float clock);
void markRaceStart();
// Whether the scene manager has found the set-up local player (an attempt
// can begin).
bool attemptCanBegin(engine::Engine& engine);

// What the local player carries into an attempt beginning now (held
// controls, the look); nullopt without a local player that has been set up.
std::optional<AttemptStart> attemptNow(engine::Engine& engine);

// Puts the run into the state an attempt starts from: the player at the
// map's start (no checkpoint, clock 0; or, for a resumed run, at the
// respawn point of start.resumedCheckpoint with start.resumedClock, as a
// carried run resumes), the movement state as set up, no
// contacts, the fixed steps restarted, the clock running or waiting for the
// first touch as `start` says, and the player's held controls and look from
// `start`. False without a set-up local player and a scene manager.
bool beginAttempt(engine::Engine& engine, const AttemptStart& start);

}  // namespace run::replay
