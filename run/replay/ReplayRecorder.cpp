#include "run/replay/ReplayRecorder.h"

#include "core/PrefKeys.h"
#include "maps/bundle/MapBundle.h"
#include "platform/engine/Engine.h"
#include "platform/services/RunReplays.h"
#include "core/Globals.h"
#include "platform/engine/GameObject.h"
#include "run/BHopController.h"
#include "run/PlayerResource.h"
#include "run/RunTexts.h"
#include "run/replay/ReplayCodec.h"
#include "run/replay/ReplayStart.h"
#include "platform/prefs/PreferenceStore.h"
#include "scenes/SceneRegistry.h"

#include <fstream>
#include <sstream>

namespace run::replay {

namespace {
ReplayRecorder* activeRecorder = nullptr;
}

std::string mapChecksum(const std::string& mapsDir, const std::string& map) {
    std::ifstream in((mapsDir.empty() ? scenes::defaultMapsDir() : mapsDir) + "/" + map + ".json", std::ios::binary);
    if (!in) return {};
    std::stringstream s;
    s << in.rdbuf();
    return bundle::sha256Hex(s.str());
}

MovementSettings storedMovementSettings() {
    using namespace core::keys;
    const prefs::PreferenceStore& s = prefs::store();
    MovementSettings m;
    m.sensitivity = s.getFloat(kSensitivity);
    m.cameraTilt = s.getFloat(kCameraTilt);
    m.useSwipe = s.getInt(kUseSwipe) == 1;
    m.useGyro = s.getInt(kUseGyro) == 1;
    m.useButtons = s.getInt(kUseButtons) == 1;
    m.useJoystick = s.getInt(kUseJoystick) == 1;
    m.autoRestart = s.getInt(kEnableAutoR) == 1;
    return m;
}

void storeMovementSettings(const MovementSettings& m) {
    using namespace core::keys;
    prefs::PreferenceStore& s = prefs::store();
    s.setFloat(kSensitivity, m.sensitivity);
    s.setFloat(kCameraTilt, m.cameraTilt);
    s.setInt(kUseSwipe, m.useSwipe ? 1 : 0);
    s.setInt(kUseGyro, m.useGyro ? 1 : 0);
    s.setInt(kUseButtons, m.useButtons ? 1 : 0);
    s.setInt(kUseJoystick, m.useJoystick ? 1 : 0);
    s.setInt(kEnableAutoR, m.autoRestart ? 1 : 0);
}

ReplayRecorder::ReplayRecorder(engine::Engine& engine, std::string map, std::string mode, RecordFrom from)
    : engine_(engine), from_(from), recording_(from != RecordFrom::Attempt), seen_(attemptMarks()), watcher_(engine) {
    replay_.map = std::move(map);
    replay_.mode = std::move(mode);
    replay_.mapChecksum = mapChecksum({}, replay_.map);
    replay_.settings = storedMovementSettings();
    startFresh(engine_);
    if (from == RecordFrom::BuiltScene) {
        // Stands for the frame that built the scene: no time passed in it
        // for the map, and its input reached nothing of the map. It began
        // at the normal scale, as a verifier's building frame does (the
        // scene's own wake may have paused the clock since).
        ReplayFrame built;
        built.seconds = 0.0;
        built.timeScale = 1.0;
        built.input.screenWidth = input::get().screenWidth();
        built.input.screenHeight = input::get().screenHeight();
        replay_.frames.push_back(std::move(built));
    }
    activeRecorder = this;
    input::get().setObserver([this](const input::InputFrame& f) { onInputFrame(f); });
    ui::PointerDispatcher::setObserver([this](int id, engine::vec2 point, ui::PointerPhase phase) {
        ReplayEvent e;
        e.kind = ReplayEvent::Kind::Pointer;
        e.touchId = id;
        e.point = point;
        e.phase = phase;
        lookBack();
        if (phase == ui::PointerPhase::Down || phase == ui::PointerPhase::Move) {
            if (phase == ui::PointerPhase::Down || heldPointers_.count(id)) heldPointers_[id] = point;
        } else {
            heldPointers_.erase(id);
        }
        pending_.push_back(e);
    });
}

ReplayRecorder::~ReplayRecorder() {
    input::get().setObserver(nullptr);
    ui::PointerDispatcher::setObserver(nullptr);
    if (activeRecorder == this) activeRecorder = nullptr;
}

ReplayRecorder* ReplayRecorder::active() { return activeRecorder; }

void ReplayRecorder::noteCommand(Command command, int arg) {
    ReplayEvent e;
    e.kind = ReplayEvent::Kind::Command;
    e.command = command;
    e.arg = arg;
    lookBack();
    pending_.push_back(e);
}

void ReplayRecorder::noteKnock() {
    ReplayEvent e;
    e.kind = ReplayEvent::Kind::Knock;
    if (recording_ && inputFrame_ == engine_.time().frameCount() && !replay_.frames.empty()) {
        // The room client polls after the input: the knock belongs to this
        // frame, after its input.
        e.place = EventPlace::AfterInput;
        replay_.frames.addToLast(e);
        return;
    }
    lookBack();
    pending_.push_back(e);
}

void ReplayRecorder::noteClick(const std::string& control) {
    ReplayEvent e;
    e.kind = ReplayEvent::Kind::Click;
    e.control = control;
    lookBack();
    pending_.push_back(e);
}

// The frame before this one has run to its end: let the watcher see it,
// before this frame's first event or its input, whichever comes first.
void ReplayRecorder::lookBack() {
    if (lookedAt_ == engine_.time().frameCount()) return;
    lookedAt_ = engine_.time().frameCount();
    noteRaceClock();
    const bool finished = watchedFrames_ < replay_.frames.size() && watcher_.afterFrame();
    watchedFrames_ = replay_.frames.size();
    if (finished) takeFinish();
    cutAtNewAttempt();
}

// A racer's clock is the race's (the room's time): the frame just ended
// took it as its run clock, and its replay says so.
void ReplayRecorder::noteRaceClock() {
    if (!Globals::isRace || !recording_ || replay_.frames.empty() || watchedFrames_ >= replay_.frames.size()) return;
    engine::GameObject* o = engine_.find(run::kLocalPlayerName);
    const auto* b = o ? o->getComponent<BHopController>() : nullptr;
    if (!b || !b->isSetUp()) return;
    ReplayEvent e;
    e.kind = ReplayEvent::Kind::RaceClock;
    e.clock = Globals::Time;
    replay_.frames.addToLast(e);
}

void ReplayRecorder::cutAtNewAttempt() {
    const AttemptMarks& now = attemptMarks();
    const bool playerHere = attemptNow(engine_).has_value();
    if (recording_ && playerHere) playerSeen_ = true;
    if (recording_ && playerSeen_ && !playerHere) {
        // The run left the scene (a role switch reloads it): what was played
        // is the segment a run resumed from its checkpoint goes on from.
        Replay segment = replay_;
        segment.result = watcher_.resultSoFar();
        left_ = std::move(segment);
        recording_ = playerSeen_ = false;
        replay_.frames.clear();
        watchedFrames_ = 0;
    }
    if (now.carried != seen_.carried) {
        // Resumed at a checkpoint after a scene reload: it goes on from the
        // segment before it, if that was recorded; else nothing until a restart.
        cutDue_ = left_.has_value();
        resumeDue_ = cutDue_;
        if (!cutDue_) {
            recording_ = false;
            replay_.frames.clear();
            watchedFrames_ = 0;
        }
    } else if (Globals::isRace) {
        // A racer's clock is the race's, which a restart does not set back:
        // the recording holds the race from its shared start.
        if (now.raceStarts != seen_.raceStarts || (now.handOvers != seen_.handOvers && from_ == RecordFrom::Attempt))
            cutDue_ = true;
    } else if (now.restarts != seen_.restarts || (now.handOvers != seen_.handOvers && from_ == RecordFrom::Attempt)) {
        cutDue_ = true;
    }
    seen_ = now;
    if (!cutDue_ || !attemptCanBegin(engine_)) return;
    std::optional<AttemptStart> start = attemptNow(engine_);
    if (start && resumeDue_) {
        start->resumedCheckpoint = now.carriedCheckpoint;
        start->resumedClock = now.carriedClock;
    }
    if (!start || !beginAttempt(engine_, *start)) return;
    for (const auto& [id, point] : heldPointers_) start->heldPointers.push_back({id, point});
    cutDue_ = false;
    recording_ = true;
    ++attempts_;
    replay_.start = *start;
    replay_.earlier.clear();
    if (resumeDue_ && left_) replay_.earlier.push_back(std::move(*left_));
    left_.reset();
    resumeDue_ = false;
    playerSeen_ = true;
    replay_.frames.clear();
    pending_.clear();
    watchedFrames_ = 0;
    watcher_.reset();
}

void ReplayRecorder::takeFinish() {
    Replay done = replay_;
    done.result = watcher_.result();
    finished_ = std::move(done);
    // The finish's score report waits for this replay to prove it.
    const std::int64_t scoreMs = run::scoreMillis(finished_->result.time);
    if (services::runReplayAwaited(scoreMs)) services::offerRunReplay(scoreMs, encodeReplay(*finished_));
    if (onFinish_) onFinish_(*finished_);
}

void ReplayRecorder::onInputFrame(const input::InputFrame& frame) {
    lookBack();
    inputFrame_ = engine_.time().frameCount();
    if (!recording_) {
        pending_.clear();
        return;
    }
    watcher_.beforeFrame();
    ReplayFrame f;
    f.seconds = engine_.time().frameSeconds();
    f.timeScale = engine_.time().frameTimeScale();  // a press this frame changes the next one's
    f.input = frame;
    f.events = std::move(pending_);
    pending_.clear();
    replay_.frames.push_back(std::move(f));
}

void ReplayRecorder::endFrames() {
    if (watchedFrames_ >= replay_.frames.size()) return;
    noteRaceClock();
    watchedFrames_ = replay_.frames.size();
    if (watcher_.afterFrame()) takeFinish();
}

Replay ReplayRecorder::replay() const {
    Replay r = replay_;
    r.result = finished_ ? finished_->result : watcher_.resultSoFar();
    return r;
}

}  // namespace run::replay
