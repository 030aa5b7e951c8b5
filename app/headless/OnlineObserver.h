// What a headless online role watches and does around each frame: frames
// keep pace with the wall clock (the race clock is the server's), the room's
// name, role switches and slashes (OnlineActs), the viewer screen's
// controls pressed where a finger would and what that screen shows, and the
// end of a race. Its share of the summary: room, role, nickname, race
// tally, what was watched.
#pragma once

#include "app/headless/OnlineActs.h"
#include "app/headless/OnlineRole.h"
#include "app/headless/RunSummary.h"
#include "run/raceController.h"

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace engine {
class Engine;
}

namespace headless {

class TouchControls;

class OnlineObserver {
public:
    // Once the role is entered; the wall clock the frames keep pace with
    // starts here, and the race tally counts from here.
    OnlineObserver(const OnlineOptions& role, OnlineActOptions acts, double frameSeconds, double afterRaceSeconds);

    // Before frame `frame` (0 the first): waits for its wall time.
    void beforeFrame(long long frame);

    struct AfterFrame {
        bool newPlayer = false;  // a role switch made a new player object: hand-over and bot start over
        enum class Stop { No, Now, CountingThisFrame } stop = Stop::No;
    };
    // After the frame that ends at simulated time `t`.
    AfterFrame afterFrame(engine::Engine& e, TouchControls& touch, double t);

    void addTo(RunSummary& out) const;

private:
    OnlineRole role_;
    OnlineActOptions actOptions_;
    OnlineActs acts_;
    double frameSeconds_;
    double afterRaceSeconds_;
    raceController::Tally talliedBefore_;
    std::chrono::steady_clock::time_point wallStart_;
    std::string roomName_;
    std::optional<RunSummary::Watched> watched_;
    double raceOverAt_ = -1.0;   // simulated seconds when a racer heard the first result
    double nextTargetAt_ = -1.0; // the viewer's next "Next player" press
    int nextPresses_ = 0;
    bool viewChanged_ = false;
    std::vector<std::string> targets_;
    std::string lastTarget_;
};

}  // namespace headless
