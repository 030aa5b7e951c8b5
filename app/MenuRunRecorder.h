// Records the runs of the whole game as `airstrafe play` records its own:
// whenever the game builds a map scene in a solo mode (a map button of the
// menu, a downloaded map, the finish screen's next map), a new recording
// starts from that build, with the splits display and the ghost of the
// best run (run::replay::RecordedRun). Restarts inside the map (the restart
// button, a respawn at the start, the automatic restart) keep recording:
// each finish's replay holds every frame since the scene was built, which
// is where a verifier starts its re-simulation. Any other scene (the menu,
// an online map) ends the recording; online runs are not recorded (their
// clock and players come from the room, which no replay can bring back).
//
//     app::MenuRunRecorder runs(session.engine());   // before the first frame
//     render::runWindow(session.engine(), window);
//
// `airstrafe play` in the window uses it too (recordNextBuild for its map),
// so a map the player goes on to from there is recorded under its own name.
#pragma once

#include "app/PlayMode.h"
#include "run/replay/RecordedRun.h"

#include <optional>

namespace engine {
class Engine;
struct ActiveScene;
}  // namespace engine

namespace app {

// The solo mode the mode flags name; nullopt in the online modes (race,
// host, viewer) and before any mode was chosen.
std::optional<PlayMode> soloModeOfFlags();

class MenuRunRecorder {
public:
    explicit MenuRunRecorder(engine::Engine& engine);
    ~MenuRunRecorder();
    MenuRunRecorder(const MenuRunRecorder&) = delete;
    MenuRunRecorder& operator=(const MenuRunRecorder&) = delete;

    // For the map scene already asked for (ClientSession::loadMap), which
    // the next frame builds: its recording holds that frame too, as
    // `airstrafe play` records. Later scenes are handled as any other.
    void recordNextBuild(run::replay::RecordedRunOptions options);

    // Ends the recording going on, if any.
    void stop() { run_.reset(); }

    // The run being recorded now; null when none is.
    run::replay::RecordedRun* current() { return run_ ? &*run_ : nullptr; }

private:
    void onSceneBuilt(const engine::ActiveScene& scene);

    engine::Engine& engine_;
    int listener_ = 0;
    std::optional<run::replay::RecordedRun> run_;
    std::optional<std::string> awaitedBuild_;  // the scene recordNextBuild's recording waits for
};

}  // namespace app
