// A recorded run as plain data: what the game read on every frame from the
// moment the map scene was asked for (the frame time, the input frame, the
// widget presses and the few direct calls the headless thumbs make), the
// settings that change movement, and what the run did (finish, splits, the
// ghost's track). ReplayCodec writes and reads it; REPLAY.md describes the
// file for people.
#pragma once

#include "platform/engine/Math.h"
#include "platform/input/Input.h"
#include "platform/ui/PointerDispatcher.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace run::replay {

// Raised whenever a change to the movement, control or lifecycle rules can
// change where a recorded input leads: older replays then refuse to verify
// instead of failing with a confusing time difference.
inline constexpr int kMovementVersion = 1;

// The settings the controls read at run set-up (stored preferences).
struct MovementSettings {
    float sensitivity = 3.0f;
    float cameraTilt = 30.0f;
    bool useSwipe = true;
    bool useGyro = false;
    bool useButtons = true;
    bool useJoystick = false;
    bool autoRestart = false;
    bool operator==(const MovementSettings&) const = default;
};

// Controller calls the headless thumbs make themselves when a scene's HUD
// button has no listener (TouchControls), and the scripted jump button.
enum class Command : std::uint8_t { AddTouch, DropTouch, LastTouch, LeftOn, LeftOff, RightOn, RightOff, Jump, NotJump };
inline constexpr int kCommandCount = 9;

struct ReplayEvent {
    enum class Kind : std::uint8_t { Pointer, Command, Click };
    Kind kind = Kind::Pointer;
    // Pointer: a widget touch through a dispatcher.
    int touchId = 0;
    engine::vec2 point{0.0f};  // reference units
    ui::PointerPhase phase = ui::PointerPhase::Down;
    // Command.
    Command command = Command::AddTouch;
    int arg = 0;  // LastTouch's button id
    // Click: a control clicked by object name (a covered widget).
    std::string control;
    bool operator==(const ReplayEvent&) const = default;
};

struct ReplayFrame {
    double seconds = 0.0;    // unscaled frame time fed to the engine
    double timeScale = 1.0;  // the time scale when the frame began (a check)
    input::InputFrame input;
    std::vector<ReplayEvent> events;  // before the input, in the order made
};

// The frames of a replay held as the file holds them: each frame as what
// changed since the one before, so memory follows the bytes (a frame that
// changes nothing is one byte, here as in the file) and never the number of
// touches and axes a frame carries over. Frames are read in order through
// a Cursor; the whole list decoded (toVector) is for tests and tools.
class ReplayFrames {
public:
    ReplayFrames() = default;
    explicit ReplayFrames(const std::vector<ReplayFrame>& frames);

    void push_back(const ReplayFrame& frame);
    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    void clear() { *this = ReplayFrames(); }

    // What one frame carries over to the next: the last frame, and where
    // each finger and each widget touch was last seen.
    struct State {
        ReplayFrame last;
        std::map<int, engine::vec2> finger;
        std::map<int, engine::vec2> pointer;  // by touch id and phase
    };

    class Cursor {
    public:
        explicit Cursor(const ReplayFrames& frames) : frames_(&frames) {}
        bool done() const { return index_ >= frames_->count_; }
        std::size_t index() const { return index_; }  // frames read so far
        // The next frame (valid until the next call); only when !done().
        const ReplayFrame& next();

    private:
        const ReplayFrames* frames_;
        std::size_t pos_ = 0;
        std::size_t index_ = 0;
        State state_;
    };
    Cursor cursor() const { return Cursor(*this); }

    std::vector<ReplayFrame> toVector() const;
    ReplayFrame at(std::size_t index) const;  // decodes every frame before it
    ReplayFrame front() const { return at(0); }
    ReplayFrame back() const { return at(count_ - 1); }
    // Tests and tools: every frame decoded, changed by `change`, stored again.
    template <class Change>
    void edit(Change change) {
        std::vector<ReplayFrame> all = toVector();
        change(all);
        *this = ReplayFrames(all);
    }

    // The frame section of the file (REPLAY.md), as written or as read.
    const std::string& encoded() const { return bytes_; }
    // The memory this list holds, by its own count: the bytes and what a
    // frame carries over.
    std::size_t heldBytes() const;

    // Reads `count` frames from the start of `in` as the file stores them,
    // checking each; `used` is set to their length. Throws the byte layer's
    // Truncated or Bad (ReplayBytes.h).
    static ReplayFrames read(std::string_view in, std::size_t count, std::size_t& used);

private:
    std::string bytes_;
    std::size_t count_ = 0;
    State writer_;  // the state after the last frame, for the next push_back
};

struct Split {
    int checkpoint = 0;  // the checkpoint's number
    float time = 0.0f;   // run clock on entering it, seconds
    bool operator==(const Split&) const = default;
};

// One point of the ghost's path, every kTrackStep of run clock.
struct TrackPoint {
    float time = 0.0f;
    engine::vec3 position{0.0f};
    float yaw = 0.0f;  // degrees about y, 0 looks along +z
};
inline constexpr float kTrackStep = 0.1f;

struct ReplayResult {
    bool finished = false;
    float time = 0.0f;  // run clock at the finish, seconds
    bool valid = false;
    std::vector<Split> splits;      // of the finished run (since its last restart)
    std::vector<TrackPoint> track;  // of the same run
};

struct Replay {
    std::string map;
    std::string mode;         // classic | speedrun | surf
    std::string mapChecksum;  // SHA-256 (hex) of the map file
    int movementVersion = kMovementVersion;
    MovementSettings settings;
    ReplayFrames frames;
    ReplayResult result;
};

}  // namespace run::replay
