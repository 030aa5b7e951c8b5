// A run played with its recording around it: the recorder, the splits
// display against the best run, and the ghost of the best run (or of a
// replay the player chose) unless the stored "showGhost" is 0. Every finish
// is offered as the map's best replay; when it becomes the best, the next
// run on the map races it. `airstrafe play` in the window and every solo
// run entered from the menu (app/MenuRunRecorder) play this way.
//
//     session.loadMap(map, mode, error);
//     run::replay::RecordedRun run(engine, options);   // map, mode, ...
//     ... frames ...
//     run.recorder().finishedReplay();
#pragma once

#include "platform/engine/Ref.h"
#include "run/replay/GhostRunner.h"
#include "run/replay/ReplayRecorder.h"
#include "run/replay/SplitsHud.h"

#include <string>

namespace run::replay {

// Stored "showGhost": 0 hides the ghost of the best run (default 1).
inline constexpr char kShowGhost[] = "showGhost";

struct RecordedRunOptions {
    std::string map;
    std::string mode;        // "classic" | "speedrun" | "surf"
    std::string recordPath;  // every finish is also written here; empty: none
    std::string ghostPath;   // the ghost runs this replay instead of the best run; empty: the best run
    RecordFrom from = RecordFrom::BuildingFrame;
};

class RecordedRun {
public:
    RecordedRun(engine::Engine& engine, RecordedRunOptions options);
    // Takes the splits display and the ghost away with the run; a run that
    // never finished leaves what was played in recordPath.
    ~RecordedRun();
    RecordedRun(const RecordedRun&) = delete;
    RecordedRun& operator=(const RecordedRun&) = delete;

    ReplayRecorder& recorder() { return recorder_; }
    const ReplayRecorder& recorder() const { return recorder_; }
    SplitsHud* splitsHud() const { return hud_.get(); }
    GhostRunner* ghost() const { return ghost_.get(); }

private:
    void writeUnfinished();
    void onFinish(const Replay& replay);

    engine::Engine& engine_;
    RecordedRunOptions options_;
    ReplayRecorder recorder_;
    engine::Ref<SplitsHud> hud_;
    engine::Ref<GhostRunner> ghost_;
};

}  // namespace run::replay
