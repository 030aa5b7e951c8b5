// Plays one map headless in an open ClientSession: fixed frame time, the
// bot or scripted input on the strafe buttons, progress lines to a stream,
// and a RunSummary at the end (the finish, or the time budget spent).
#pragma once

#include "app/PlayMode.h"
#include "app/headless/OnlineActs.h"
#include "app/headless/OnlineRole.h"
#include "app/headless/RunSummary.h"
#include "run/sim/SimScript.h"

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace app {
class ClientSession;
}
namespace run::replay {
struct Replay;
}
namespace engine {
class Engine;
}

namespace headless {

inline constexpr double kFrameSeconds = 1.0 / 60.0;

struct HeadlessOptions {
    std::string map;
    app::PlayMode mode = app::PlayMode::Classic;
    bool bot = false;
    std::vector<run::sim::SimEvent> script;  // used without the bot
    double maxSeconds = 300.0;              // simulated (unscaled frame time)
    double frameSeconds = kFrameSeconds;
    double progressEvery = 5.0;             // simulated seconds between progress lines; 0: none
    std::ostream* progress = nullptr;
    // Runs once the map scene is asked for, before the first frame (what the
    // window adds beside the game: the splits display, the ghost).
    std::function<void(engine::Engine&)> afterLoad;
    // Set: the run's replay is written here (up to the finish, or every frame run).
    run::replay::Replay* record = nullptr;
    // An online role in the configured room service. Frames then keep pace
    // with the wall clock (the race clock is the server's), a racer stops a
    // few seconds after the first race result and a viewer once its host
    // has gone.
    std::optional<OnlineOptions> online;
    OnlineActOptions acts;  // online: role switches and slashes beside playing
    double afterRaceSeconds = 3.0;  // a racer's frames after the result
};

// False with `error` set when the map cannot be loaded.
bool playHeadless(app::ClientSession& session, const HeadlessOptions& options, RunSummary& out, std::string& error);

}  // namespace headless
