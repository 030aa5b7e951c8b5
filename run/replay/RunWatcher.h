// Watches the local player's run between frames and keeps what a replay
// states about it: the finish (clock, validity), the checkpoint splits and
// the ghost's track of the run since its last restart. The recorder and the
// verifier use the same watcher, so both read a run the same way.
#pragma once

#include "run/replay/Replay.h"

#include <optional>

namespace engine {
class Engine;
}

namespace run::replay {

class RunWatcher {
public:
    explicit RunWatcher(engine::Engine& engine) : engine_(engine) {}

    // Forgets everything seen: the next frame is a new run's first.
    void reset();
    // Before a frame runs (its step 1, or just before runFrame).
    void beforeFrame();
    // After the frame: reads the run's state. True when the frame finished the run.
    bool afterFrame();

    const ReplayResult& result() const { return result_; }
    // The frame (0-based, counted by afterFrame) of the last finish; -1: none.
    long long finishFrame() const { return finishFrame_; }
    // Splits and track of the run going on now (empty after a restart).
    const std::vector<Split>& currentSplits() const { return splits_; }
    const std::vector<TrackPoint>& currentTrack() const { return track_; }
    // The result so far: the last finish, or the run going on with its
    // splits and track (finished false).
    ReplayResult resultSoFar() const;

private:
    engine::Engine& engine_;
    ReplayResult result_;
    std::vector<Split> splits_;
    std::vector<TrackPoint> track_;
    float clockBefore_ = 0.0f;
    float lastClock_ = 0.0f;
    int lastCheckpoint_ = 0;
    bool wasFinished_ = false;
    long long frames_ = 0;
    long long finishFrame_ = -1;
};

}  // namespace run::replay
