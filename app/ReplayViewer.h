// `airstrafe replay play`: a replay re-simulated in the window, with the
// viewer's controls on a canvas above the game: Pause (P or Space too), the
// speeds x0.25 to x4 and Restart. While paused no game frame runs at all:
// the picture, the run's clock and everything timed in the scene stand
// still and go on from exactly there. At its end the replay holds a moment
// and starts again.
#pragma once

#include "app/PlayMode.h"
#include "platform/engine/Ref.h"
#include "run/replay/ReplayPlayback.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace render {
class DesktopClient;
}

namespace app {

class ClientSession;

class ReplayViewer {
public:
    // The client (its key actions call back here) runs no frame once the viewer is gone.
    ReplayViewer(ClientSession& session, render::DesktopClient& client, const run::replay::Replay& replay, PlayMode mode);
    ~ReplayViewer();
    ReplayViewer(const ReplayViewer&) = delete;
    ReplayViewer& operator=(const ReplayViewer&) = delete;

    // One step: (re)starts the playback when due, then plays one recorded
    // frame and waits for its time, or shows the frame still. False when the
    // map cannot be loaded (error says why).
    bool tick(std::string& error);

    run::replay::PlaybackControls& controls() { return controls_; }
    // The playback going on; none before the first tick.
    const run::replay::ReplayPlayback* playback() const { return playback_.get(); }

private:
    void addControls();
    void showState();
    bool startPlayback(std::string& error);

    ClientSession& session_;
    render::DesktopClient& client_;
    const run::replay::Replay& replay_;
    PlayMode mode_;
    run::replay::PlaybackControls controls_;
    std::unique_ptr<run::replay::ReplayPlayback> playback_;
    bool warned_ = false;
    engine::ObjectRef canvas_;
    engine::ObjectRef blocker_;  // over the game's screen: the window's clicks and keys never reach the run
    engine::ObjectRef pause_;    // its label says what a press does
    std::vector<std::pair<double, engine::ObjectRef>> speeds_;
};

}  // namespace app
