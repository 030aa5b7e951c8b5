// Plays a replay's input back into the engine: in frame step 1 it makes the
// recorded widget touches and controller calls, then hands the recorded
// input frame to the game's input. The caller runs each frame with the
// recorded frame time (nextFrameSeconds). A frame fed another time, or a
// time scale that differs from the recorded one, is a divergence: the run
// no longer follows the recording.
#pragma once

#include "platform/input/Input.h"
#include "platform/ui/PointerDispatcher.h"
#include "run/replay/Replay.h"

#include <functional>
#include <string>

namespace engine {
class Engine;
}

namespace run::replay {

class ReplayPlayback : public input::InputSource {
public:
    ReplayPlayback(engine::Engine& engine, const Replay& replay);
    ~ReplayPlayback() override;
    ReplayPlayback(const ReplayPlayback&) = delete;
    ReplayPlayback& operator=(const ReplayPlayback&) = delete;

    bool done() const { return next_ >= replay_.frames.size(); }
    std::size_t framesPlayed() const { return next_; }
    double nextFrameSeconds() const { return done() ? 0.0 : replay_.frames[next_].seconds; }
    // The first divergence ("frame 812: time scale ..."); empty: none.
    const std::string& divergence() const { return divergence_; }

    void poll(input::InputFrame& frame) override;

    // Frame step 1 of every played frame: before its events (the state the
    // frame before left, as a recorder sees it), and once its input is taken.
    std::function<void()> onFrameStart;
    std::function<void()> onInputTaken;

private:
    void step();
    void apply(const ReplayEvent& e);

    engine::Engine& engine_;
    const Replay& replay_;
    ui::PointerDispatcher dispatcher_;
    std::size_t next_ = 0;
    int pollerId_ = 0;
    std::string divergence_;
};

}  // namespace run::replay
