// Records a run while it is played, windowed or headless: every frame's
// time and input as the game takes them (input::Input's frame observer, in
// frame step 1), the widget touches made before it (the pointer dispatcher's
// observer) and the thumbs' direct calls (noteCommand / noteClick). Create it
// right after asking for the map scene, so its first frame is the one that
// builds the scene; a verifier starts from the same point. When the scene
// was built by a frame nobody recorded (the menu's, which asked for the map
// in its update), create it right after that build with
// RecordFrom::BuiltScene: the replay then opens with a frame of no time in
// its place, which a verifier runs as the building frame (the fixed steps
// restart here, so nothing of the unrecorded frame carries over).
// A restart cuts the recording: what was played is dropped and the replay
// begins at the new attempt (FreshAttempt.h), so a replay holds one attempt.
// An online run records from its first attempt (RecordFrom::Attempt): the
// frames before its player's hand-over depend on the network.
//
//     session.loadMap(map, mode, error);
//     run::replay::ReplayRecorder rec(session.engine(), map, "classic");
//     ... frames ...
//     rec.endFrames();                        // headless: look at the last frame
//     if (rec.finishedReplay()) write it
#pragma once

#include "run/replay/FreshAttempt.h"
#include "run/replay/Replay.h"
#include "run/replay/RunWatcher.h"

#include <functional>
#include <map>
#include <optional>

namespace engine {
class Engine;
}

namespace run::replay {

enum class RecordFrom {
    BuildingFrame,  // the next frame builds the map scene
    BuiltScene,     // the map scene was built just now
    Attempt,        // the first attempt that begins (an online run: its player's hand-over)
};

class ReplayRecorder {
public:
    // Takes the movement settings from the preference store.
    ReplayRecorder(engine::Engine& engine, std::string map, std::string mode,
                   RecordFrom from = RecordFrom::BuildingFrame);
    ~ReplayRecorder();
    ReplayRecorder(const ReplayRecorder&) = delete;
    ReplayRecorder& operator=(const ReplayRecorder&) = delete;

    // The recorder taking notes now, if any (the headless thumbs call it).
    static ReplayRecorder* active();
    void noteCommand(Command command, int arg = 0);
    void noteClick(const std::string& control);
    // Another player's slash knocked the local player up (a room event).
    void noteKnock();

    // After the last frame (headless): reads the state the last frame left.
    void endFrames();

    // Called on every finish with the replay of the frames up to it.
    void onFinish(std::function<void(const Replay&)> listener) { onFinish_ = std::move(listener); }

    // Everything recorded so far, finished or not.
    Replay replay() const;
    // The replay of the last finish, if any.
    const std::optional<Replay>& finishedReplay() const { return finished_; }
    const RunWatcher& watcher() const { return watcher_; }
    std::size_t frameCount() const { return replay_.frames.size(); }
    // Attempts the recording was cut at (each restart starts it afresh).
    int attempts() const { return attempts_; }

private:
    void onInputFrame(const input::InputFrame& frame);
    void lookBack();
    // Between frames: a new attempt began since the last look.
    void cutAtNewAttempt();
    void takeFinish();
    void noteRaceClock();

    engine::Engine& engine_;
    RecordFrom from_;
    bool recording_ = true;  // false: waiting for an attempt to begin
    bool cutDue_ = false;
    AttemptMarks seen_;
    std::int64_t inputFrame_ = -1;  // engine frame whose input was taken last
    int attempts_ = 0;
    std::map<int, engine::vec2> heldPointers_;  // widget touches down now, by id
    bool playerSeen_ = false;   // the recording has seen its set-up player
    std::optional<Replay> left_;  // the segment recorded until the run left the scene
    bool resumeDue_ = false;    // the next cut resumes a carried run after left_
    Replay replay_;
    RunWatcher watcher_;
    std::vector<ReplayEvent> pending_;
    std::optional<Replay> finished_;
    std::function<void(const Replay&)> onFinish_;
    std::size_t watchedFrames_ = 0;
    std::int64_t lookedAt_ = -1;  // engine frame of the last look back
};

// SHA-256 (hex) of the map's file in the maps folder; empty when unreadable.
std::string mapChecksum(const std::string& mapsDir, const std::string& map);
// The movement settings as the preference store holds them now.
MovementSettings storedMovementSettings();
// Writes them into the preference store (a verifier's scratch store).
void storeMovementSettings(const MovementSettings& settings);

}  // namespace run::replay
