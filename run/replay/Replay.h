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

// Where a room event lands in its frame's step 1: before the input is taken
// or after it (the room client polls after the input).
enum class EventPlace : std::uint8_t { BeforeInput, AfterInput };

struct ReplayEvent {
    // Knock: another player's slash knocked the local player up (a room event).
    // RaceClock: the race's shared clock as this frame's run clock took it
    // (a racer's clock follows the room's time, not the frames).
    enum class Kind : std::uint8_t { Pointer, Command, Click, Knock, RaceClock };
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
    // Knock.
    EventPlace place = EventPlace::BeforeInput;
    // RaceClock: seconds.
    float clock = 0.0f;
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
    // Adds an event to the frame pushed last (the recorder learns of some
    // only once that frame's input is taken): that frame is written again.
    void addToLast(const ReplayEvent& event);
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
    // The frame pushed last, as addToLast writes it again: where it starts,
    // the state before it and its events (a list read from a file has none).
    bool lastEditable_ = false;
    std::size_t lastStart_ = 0;
    State beforeLast_;
    std::vector<ReplayEvent> lastEvents_;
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

// Where the recording begins. A recording from the scene's building frame
// needs nothing more. One that begins at a fresh attempt (a restart, a
// respawn at the start, a race's start, an online player's hand-over) holds
// what the attempt starts with besides the map's start: whether the clock is
// already running, and what the player is holding (inputs made before the
// cut). A verifier builds the scene, waits for its hand-over and begins the
// same attempt (run::beginAttempt) before the first frame.
struct AttemptStart {
    bool fromScene = true;  // false: from a fresh attempt, as below
    bool started = false;   // the first touch was made (a restart keeps the clock running)
    float cameraPitch = 0.0f;  // the swipe look's pitch, degrees
    engine::quat gyroCalibration{0.0f, 0.0f, 0.0f, 0.0f};
    int touches = 0;  // steering buttons held
    int lastTouchId = 0;
    bool leftBtn = false;
    bool rightBtn = false;
    bool isJumping = false;
    // Widget touches down at the cut (touch id, point in reference units):
    // their moves and releases in the frames reach the widgets they hold.
    struct HeldPointer {
        int touchId = 0;
        engine::vec2 point{0.0f};
        bool operator==(const HeldPointer&) const = default;
    };
    std::vector<HeldPointer> heldPointers;
    // A run carried over a scene reload (a host back from watching): the
    // attempt resumes at this checkpoint's respawn point with this clock,
    // which the replay's earlier segment (Replay::earlier) proves it reached.
    int resumedCheckpoint = 0;
    float resumedClock = 0.0f;
    bool operator==(const AttemptStart&) const = default;
};

struct Replay {
    std::string map;
    std::string mode;         // classic | speedrun | surf
    std::string mapChecksum;  // SHA-256 (hex) of the map file
    int movementVersion = kMovementVersion;
    MovementSettings settings;
    AttemptStart start;
    ReplayFrames frames;
    ReplayResult result;
    // The segment before a resumed attempt (one element, itself perhaps
    // resumed): it ends where the run left the scene.
    std::vector<Replay> earlier;
};

}  // namespace run::replay
