// The process-wide player input, as game code reads it: the screen touches
// of this frame, the screen size, the gyroscope, named axes (the on-screen
// joystick writes "Horizontal"), the back key and the mouse buttons.
// An InputSource fills it once per frame, in frame step 1 (InputPoller); a
// window backend, the scripted source of tests and `sim`, or a bot.
#pragma once

#include "platform/engine/Math.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace engine {
class Engine;
}

namespace input {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;
    TouchPhase phase = TouchPhase::Began;
    engine::vec2 position{0.0f};       // pixels, origin bottom left, y grows upward
    engine::vec2 deltaPosition{0.0f};  // pixels moved since the last frame
};

inline constexpr int kDefaultScreenWidth = 1920;
inline constexpr int kDefaultScreenHeight = 1080;

// What the player plays with: the on-screen controls are for touch.
enum class Device { None, Touch, KeyboardMouse, Controller };

// What a source reports each frame.
struct InputFrame {
    std::vector<Touch> touches;
    int screenWidth = kDefaultScreenWidth;
    int screenHeight = kDefaultScreenHeight;
    engine::quat attitude{1.0f, 0.0f, 0.0f, 0.0f};
    std::map<std::string, float> axes;
    bool backKeyDown = false;       // went down this frame
    bool mouseButtonDown[3] = {};   // went down this frame
    Device device = Device::None;   // the device used this frame; None: nothing new
    bool replay = false;            // a recorded run played back, not the player
};

class InputSource {
public:
    virtual ~InputSource() = default;
    // Fills the frame that is starting.
    virtual void poll(InputFrame& frame) = 0;
};

class Input {
public:
    int touchCount() const { return static_cast<int>(frame_.touches.size()); }
    const Touch& getTouch(int index) const { return frame_.touches.at(static_cast<std::size_t>(index)); }
    const std::vector<Touch>& touches() const { return frame_.touches; }
    int screenWidth() const { return frame_.screenWidth; }
    int screenHeight() const { return frame_.screenHeight; }

    bool multiTouchEnabled() const { return multiTouch_; }
    void setMultiTouchEnabled(bool on) { multiTouch_ = on; }

    bool gyroEnabled() const { return gyroEnabled_; }
    void setGyroEnabled(bool on) { gyroEnabled_ = on; }
    // The device attitude; identity while the gyroscope is off.
    engine::quat gyroAttitude() const { return gyroEnabled_ ? frame_.attitude : engine::quat(1, 0, 0, 0); }

    // A named axis in -1..1; 0 when nothing writes it.
    float getAxis(const std::string& name) const;
    bool backKeyDown() const { return frame_.backKeyDown; }
    bool getMouseButtonDown(int button) const {
        return button >= 0 && button < 3 && frame_.mouseButtonDown[button];
    }

    // The device the player used last; touch until another is used (phones,
    // tests and bots play by touch).
    Device lastDevice() const { return lastDevice_; }
    bool usingTouch() const { return lastDevice_ == Device::Touch; }
    // This frame is a replay's, not the player's.
    bool replaying() const { return frame_.replay; }

    // The whole frame as the source reported it (replays record it).
    const InputFrame& frame() const { return frame_; }

    // Takes the next frame from a source (InputPoller calls it).
    void pollFrom(InputSource& source);
    // Sees every frame right after it is taken; one per process (the replay
    // recorder), empty: none.
    using FrameObserver = std::function<void(const InputFrame&)>;
    void setObserver(FrameObserver observer) { observer_ = std::move(observer); }
    // Back to no touches, no keys, default screen (for a new run or test).
    void reset();

private:
    InputFrame frame_;
    FrameObserver observer_;
    Device lastDevice_ = Device::Touch;
    bool multiTouch_ = false;
    bool gyroEnabled_ = false;
};

// The process-wide input.
Input& get();

// Polls a source into the process-wide input in frame step 1 while it lives.
class InputPoller {
public:
    InputPoller(engine::Engine& engine, InputSource& source);
    ~InputPoller();
    InputPoller(const InputPoller&) = delete;
    InputPoller& operator=(const InputPoller&) = delete;

private:
    engine::Engine& engine_;
    int id_;
};

}  // namespace input
