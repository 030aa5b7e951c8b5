// The splits on the player screen: at every checkpoint and at the finish,
// for a few seconds, the difference to the best run ("-0.42" green when
// ahead, "+0.31" red when behind) and "Best segment!" in gold when the
// stretch since the checkpoint before was the fastest ever. Keeps the best
// segments file up to date. Lives on its own carried object and draws on
// its own canvas; it only reads the run.
#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "run/replay/SplitRules.h"

#include <optional>
#include <string>

namespace engine {
class Engine;
}

namespace run::replay {

inline constexpr double kSplitShowSeconds = 3.0;  // unscaled: a finish pauses the clock

class SplitsHud : public engine::Component {
public:
    std::optional<ReplayResult> best;  // the best run's result; none: marks without a difference
    std::string segmentsPath;          // empty: segments are not kept

    static SplitsHud& spawn(engine::Engine& e, std::optional<ReplayResult> best, std::string segmentsPath);

    void start() override;
    void update() override;

    // What the screen shows now (tests and screenshots read it).
    const std::string& deltaShown() const { return deltaShown_; }
    bool bestSegmentShown() const { return bestShown_; }

private:
    void show(const SplitMark& mark);
    void ensureWidgets();

    BestSegments segments_;
    std::vector<Split> run_;
    engine::ObjectRef deltaText_, segmentText_;
    float lastClock_ = 0.0f;
    float clockThisFrame_ = 0.0f;
    int lastCheckpoint_ = 0;
    bool wasFinished_ = false;
    double hideAt_ = 0.0;
    std::string deltaShown_;
    bool bestShown_ = false;
};

}  // namespace run::replay
