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
//
//     session.loadMap(map, mode, error);
//     run::replay::ReplayRecorder rec(session.engine(), map, "classic");
//     ... frames ...
//     rec.endFrames();                        // headless: look at the last frame
//     if (rec.finishedReplay()) write it
#pragma once

#include "run/replay/Replay.h"
#include "run/replay/RunWatcher.h"

#include <functional>
#include <optional>

namespace engine {
class Engine;
}

namespace run::replay {

enum class RecordFrom {
    BuildingFrame,  // the next frame builds the map scene
    BuiltScene,     // the map scene was built just now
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

private:
    void onInputFrame(const input::InputFrame& frame);
    void lookBack();

    engine::Engine& engine_;
    Replay replay_;
    RunWatcher watcher_;
    std::vector<ReplayEvent> pending_;
    std::optional<Replay> finished_;
    std::function<void(const Replay&)> onFinish_;
    std::size_t watchedFrames_ = 0;
};

// SHA-256 (hex) of the map's file in the maps folder; empty when unreadable.
std::string mapChecksum(const std::string& mapsDir, const std::string& map);
// The movement settings as the preference store holds them now.
MovementSettings storedMovementSettings();
// Writes them into the preference store (a verifier's scratch store).
void storeMovementSettings(const MovementSettings& settings);

}  // namespace run::replay
