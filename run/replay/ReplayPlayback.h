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

#include <chrono>
#include <functional>
#include <optional>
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

    bool done() const { return upcoming_ == nullptr; }
    std::size_t framesPlayed() const { return next_; }
    double nextFrameSeconds() const { return done() ? 0.0 : upcoming_->seconds; }
    // The first divergence ("frame 812: time scale ..."); empty: none.
    const std::string& divergence() const { return divergence_; }
    // Race clock values played so far (a race's replay carries one a frame).
    std::size_t raceClocks() const { return raceClocks_; }

    void poll(input::InputFrame& frame) override;

    // Frame step 1 of every played frame: before its events (the state the
    // frame before left, as a recorder sees it), and once its input is taken.
    std::function<void()> onFrameStart;
    std::function<void()> onInputTaken;

private:
    void step();
    void apply(const ReplayEvent& e);

    engine::Engine& engine_;
    ui::PointerDispatcher dispatcher_;
    ReplayFrames::Cursor cursor_;
    const ReplayFrame* upcoming_ = nullptr;  // frame next_, read ahead for its time
    std::size_t next_ = 0;
    int pollerId_ = 0;
    std::string divergence_;
    std::size_t raceClocks_ = 0;
};

// The viewer's controls over a playback: the speed, pause and restart, and
// the pacing of the recorded frames against the wall clock. Nothing here
// touches the engine: while paused the viewer runs no game frame at all, so
// the run (its clock, the ghost, every timer) resumes exactly where it
// stopped.
class PlaybackControls {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr double kSpeeds[] = {0.25, 0.5, 1.0, 2.0, 4.0};
    static constexpr double kEndHoldSeconds = 2.0;  // the last frame stays up this long, then it starts again

    enum class Next {
        Frame,    // play the next recorded frame
        Still,    // show the frame as it is (paused, or holding the end)
        Restart,  // start the playback again from its first frame
    };

    double speed() const { return speed_; }
    // One of kSpeeds; any other value is ignored (false).
    bool setSpeed(double speed);
    bool paused() const { return paused_; }
    void setPaused(bool paused);
    void togglePause() { setPaused(!paused_); }
    // From the first frame again, playing.
    void restart();

    // What the viewer does now, given whether the playback has played its
    // last frame. Paused holds the end too; Restart is answered once.
    Next next(bool playbackDone, Clock::time_point now);
    // After a played frame of `recordedSeconds`: when the next one is due.
    // A viewer that draws slower than the replay plays on from now (no
    // catching up), and so does one that was paused.
    Clock::time_point frameDone(double recordedSeconds, Clock::time_point now);

private:
    double speed_ = 1.0;
    bool paused_ = false;
    bool restartAsked_ = false;
    bool resync_ = true;  // the next frame's pace counts from the moment it is played
    Clock::time_point due_{};
    std::optional<Clock::time_point> endSince_;
};

}  // namespace run::replay
