#include "run/replay/RunWatcher.h"

#include "core/Globals.h"
#include "core/LocalPlayer.h"
#include "platform/engine/Engine.h"
#include "run/BHopController.h"
#include "run/RunRules.h"

#include <cmath>

namespace run::replay {

void RunWatcher::reset() {
    result_ = ReplayResult{};
    splits_.clear();
    track_.clear();
    clockBefore_ = lastClock_ = 0.0f;
    lastCheckpoint_ = 0;
    wasFinished_ = false;
    frames_ = 0;
    finishFrame_ = -1;
}

void RunWatcher::beforeFrame() { clockBefore_ = Globals::Time; }

bool RunWatcher::afterFrame() {
    ++frames_;
    const float clock = Globals::Time;
    // The clock went back (a restart, or a respawn at the start): a new run.
    if (clock < lastClock_ || (Globals::lastRespawn == 0 && lastCheckpoint_ > 0)) {
        splits_.clear();
        track_.clear();
        lastCheckpoint_ = 0;
    }
    lastClock_ = clock;
    if (Globals::lastRespawn > lastCheckpoint_) {
        lastCheckpoint_ = Globals::lastRespawn;
        splits_.push_back({Globals::lastRespawn, Globals::lastTime});
    }
    engine::GameObject* player = engine_.find(core::kLocalPlayerName);
    if (player && !Globals::Dead && (track_.empty() || clock >= track_.back().time + kTrackStep)) {
        const engine::Transform& t = player->transform();
        const engine::vec3 f = t.forward();
        const float yaw = std::atan2(f.x, f.z) * 57.29577951308232f;
        track_.push_back({clock, t.position(), yaw});
    }

    const bool finishedNow = Globals::Finish && !wasFinished_;
    wasFinished_ = Globals::Finish;
    if (!finishedNow) return false;
    // The finish reads the clock before the frame adds its own time.
    result_.finished = true;
    result_.time = clockBefore_;
    std::optional<int> minTime;
    if (player)
        if (auto* b = player->getComponent<BHopController>()) minTime = b->minimumTime();
    result_.valid = run::finishCounts(clockBefore_, minTime);
    result_.splits = splits_;
    result_.track = track_;
    finishFrame_ = frames_ - 1;
    return true;
}

}  // namespace run::replay

namespace run::replay {

ReplayResult RunWatcher::resultSoFar() const {
    if (result_.finished) return result_;
    ReplayResult r;
    r.splits = splits_;
    r.track = track_;
    return r;
}

}  // namespace run::replay
