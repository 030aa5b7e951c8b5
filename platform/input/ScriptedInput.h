// An input source driven by code: tests, `sim` and bots say what happens and
// the next poll reports it. Touches behave like real fingers: a touch that
// began or moved and is not updated reads as stationary (no movement) on the
// following frames; an ended or cancelled touch is gone a frame later.
// Axes, attitude and screen size stay until changed; the back key and mouse
// clicks last one frame.
#pragma once

#include "platform/input/Input.h"

namespace input {

class ScriptedInput : public InputSource {
public:
    void poll(InputFrame& frame) override;

    // Adds or updates the touch with this finger id for the next poll.
    void setTouch(const Touch& touch);
    void setAxis(const std::string& name, float value) { axes_[name] = value; }
    void setAttitude(const engine::quat& attitude) { attitude_ = attitude; }
    void setScreen(int width, int height);
    void pressBack() { back_ = true; }
    void clickMouse(int button);
    void clearTouches() { touches_.clear(); }
    // The device the player used, reported with the next poll only.
    void useDevice(Device device) { device_ = device; }
    // Frames from now on are (or are no longer) a replay's.
    void setReplay(bool on) { replay_ = on; }

private:
    std::vector<Touch> touches_;
    std::map<std::string, float> axes_;
    engine::quat attitude_{1.0f, 0.0f, 0.0f, 0.0f};
    int width_ = kDefaultScreenWidth;
    int height_ = kDefaultScreenHeight;
    bool back_ = false;
    bool mouse_[3] = {};
    Device device_ = Device::None;
    bool replay_ = false;
};

}  // namespace input
