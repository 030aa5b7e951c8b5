#include "run/replay/ReplayPlayback.h"

#include "core/LocalPlayer.h"
#include "platform/engine/Engine.h"
#include "run/replay/ReplayStart.h"
#include "platform/ui/Selectable.h"
#include "run/BHopController.h"
#include "run/PlayerAppearance.h"
#include "run/PlayerResource.h"

#include <algorithm>
#include <cstdio>

namespace run::replay {

ReplayPlayback::ReplayPlayback(engine::Engine& engine, const Replay& replay)
    : engine_(engine), dispatcher_(engine), cursor_(replay.frames) {
    if (!cursor_.done()) upcoming_ = &cursor_.next();
    // A replay of an attempt begins in a built scene (run::replay::beginAttempt).
    if (replay.start.fromScene) startFresh(engine_);
    for (const AttemptStart::HeldPointer& p : replay.start.heldPointers) dispatcher_.hold(p.touchId, p.point);
    pollerId_ = engine_.addPoller([this] { step(); });
}

// The poller's lambda holds this, so it has to go before the object does.
ReplayPlayback::~ReplayPlayback() { engine_.removePoller(pollerId_); }

void ReplayPlayback::step() {
    if (done()) {
        input::get().pollFrom(*this);  // past the end: no touches
        return;
    }
    const ReplayFrame& f = *upcoming_;
    if (divergence_.empty()) {
        char line[160] = {};
        if (engine_.time().frameSeconds() != f.seconds)
            std::snprintf(line, sizeof line, "frame %zu: ran %.9g s, recorded %.9g s", next_,
                          engine_.time().frameSeconds(), f.seconds);
        else if (engine_.time().frameTimeScale() != f.timeScale)
            std::snprintf(line, sizeof line, "frame %zu: time scale %.9g, recorded %.9g (the run left its recording)",
                          next_, engine_.time().frameTimeScale(), f.timeScale);
        divergence_ = line;
    }
    if (onFrameStart) onFrameStart();
    for (const ReplayEvent& e : f.events)
        if (e.kind != ReplayEvent::Kind::Knock || e.place == EventPlace::BeforeInput) apply(e);
    input::get().pollFrom(*this);
    if (onInputTaken) onInputTaken();
    for (const ReplayEvent& e : f.events)
        if (e.kind == ReplayEvent::Kind::Knock && e.place == EventPlace::AfterInput) apply(e);
    ++next_;
    upcoming_ = cursor_.done() ? nullptr : &cursor_.next();
}

void ReplayPlayback::poll(input::InputFrame& frame) {
    // pollFrom runs before next_ moves on: this is the frame being played.
    if (!done()) frame = upcoming_->input;
    frame.replay = true;
    frame.device = input::Device::None;  // the viewer's own device stays what it was
}

void ReplayPlayback::apply(const ReplayEvent& e) {
    switch (e.kind) {
        case ReplayEvent::Kind::Pointer: dispatcher_.dispatch(e.touchId, e.point, e.phase); return;
        case ReplayEvent::Kind::Click: {
            engine::GameObject* o = engine_.find(e.control);
            if (auto* s = o ? o->getComponent<ui::Selectable>() : nullptr) s->click();
            return;
        }
        case ReplayEvent::Kind::Knock: {
            engine::GameObject* o = engine_.find(kLocalPlayerName);
            if (auto* a = o ? o->getComponent<PlayerAppearance>() : nullptr) a->takeIt();
            return;
        }
        case ReplayEvent::Kind::RaceClock: {
            engine::GameObject* o = engine_.find(kLocalPlayerName);
            if (auto* b = o ? o->getComponent<BHopController>() : nullptr) b->replayedRaceClock = e.clock;
            ++raceClocks_;
            return;
        }
        case ReplayEvent::Kind::Command: break;
    }
    engine::GameObject* o = engine_.find(core::kLocalPlayerName);
    BHopController* b = o ? o->getComponent<BHopController>() : nullptr;
    if (!b) return;
    switch (e.command) {
        case Command::AddTouch: b->AddTouch(); break;
        case Command::DropTouch: b->DropTouch(); break;
        case Command::LastTouch: b->lastTouch(e.arg); break;
        case Command::LeftOn: b->leftStrafeOn(); break;
        case Command::LeftOff: b->leftStrafeOff(); break;
        case Command::RightOn: b->rightStrafeOn(); break;
        case Command::RightOff: b->rightStrafeOff(); break;
        case Command::Jump: b->joystickJump(); break;
        case Command::NotJump: b->joystickNotJump(); break;
    }
}

bool PlaybackControls::setSpeed(double speed) {
    if (std::find(std::begin(kSpeeds), std::end(kSpeeds), speed) == std::end(kSpeeds)) return false;
    speed_ = speed;
    return true;
}

void PlaybackControls::setPaused(bool paused) {
    // Only a real resume sets this; unpausing while already playing leaves the pacing alone.
    if (paused_ && !paused) resync_ = true;  // the paused time is not owed to the replay
    paused_ = paused;
}

void PlaybackControls::restart() {
    restartAsked_ = true;
    setPaused(false);
}

// A restart wins over a pause. With the end first seen at 10 s, Still is returned until 12 s, then
// Restart; pausing at 11 s and resuming at 15 s moves that to 17 s.
PlaybackControls::Next PlaybackControls::next(bool playbackDone, Clock::time_point now) {
    if (restartAsked_) {
        restartAsked_ = false;
        resync_ = true;
        endSince_.reset();
        return Next::Restart;
    }
    if (paused_) return Next::Still;
    if (!playbackDone) return Next::Frame;
    if (!endSince_) endSince_ = now;
    // The hold counts from the end or from a resume, whichever came last.
    if (resync_) {
        endSince_ = now;
        resync_ = false;
    }
    if (now - *endSince_ < std::chrono::duration<double>(kEndHoldSeconds)) return Next::Still;
    // Goes through the restart branch above, so the flags and endSince_ are reset in one place.
    restartAsked_ = true;
    return next(playbackDone, now);
}

PlaybackControls::Clock::time_point PlaybackControls::frameDone(double recordedSeconds, Clock::time_point now) {
    if (resync_) {
        due_ = now;
        resync_ = false;
    }
    // At speed 2 a 0.020 s frame due at 10.000 s puts the next at 10.010 s; if now is already
    // 10.030 s, that is used instead.
    due_ += std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(recordedSeconds / speed_));
    if (due_ < now) due_ = now;
    return due_;
}

}  // namespace run::replay
