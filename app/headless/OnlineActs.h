// What a headless online bot does beside playing: switch roles (host to
// viewer at a checkpoint, back to host after watching a while, as the
// change-mode controls do) and slash another player (it steps up behind
// the player's copy and presses the slash control). Driven once per frame
// by the headless runner; what happened goes into the run summary.
#pragma once

#include "app/headless/RunSummary.h"
#include "platform/engine/Math.h"

#include <optional>
#include <string>
#include <vector>

namespace engine {
class Engine;
}

namespace headless {

struct OnlineActOptions {
    int switchAtCheckpoint = 0;  // 0: never switch
    double watchSeconds = 5.0;   // as a viewer before switching back
    std::string slashNick;       // empty: slash nobody
    int slashes = 3;             // tries, one a second
    double nextTargetEvery = 0.0;  // viewer: press "Next player" this often (0: never)
    bool changeView = false;       // viewer: press "Change view" once it watches someone
};

class OnlineActs {
public:
    explicit OnlineActs(OnlineActOptions options) : o_(std::move(options)) {}

    // After each frame, at simulated time `t`. True when the local player
    // was replaced by a new one (the driver of the old one must start over).
    bool afterFrame(engine::Engine& e, double t);

    const std::vector<RunSummary::RoleSwitch>& switches() const { return switches_; }
    const std::optional<RunSummary::Resumed>& resumed() const { return resumed_; }
    int slashesSent() const { return slashesSent_; }

private:
    void switchRoles(engine::Engine& e, double t);
    void slash(engine::Engine& e, double t);

    enum class Phase { Playing, Leaving, Watching, Returning, Done };
    OnlineActOptions o_;
    Phase phase_ = Phase::Playing;
    double watchingSince_ = -1.0;
    double nextSlash_ = -1.0;
    int slashesSent_ = 0;
    bool stepped_ = false;  // stepped up behind the target this try, slash next frame
    std::vector<RunSummary::RoleSwitch> switches_;
    std::optional<RunSummary::Resumed> resumed_;
};

}  // namespace headless
