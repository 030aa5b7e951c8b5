#include "platform/input/ScriptedInput.h"

#include <algorithm>

namespace input {

void ScriptedInput::setTouch(const Touch& touch) {
    // There is one entry per finger id, so a Began overwritten by a Moved before the poll is never
    // reported.
    auto it = std::find_if(touches_.begin(), touches_.end(),
                           [&](const Touch& t) { return t.fingerId == touch.fingerId; });
    if (it == touches_.end())
        touches_.push_back(touch);
    else
        *it = touch;
}

void ScriptedInput::setScreen(int width, int height) {
    if (width > 0) width_ = width;
    if (height > 0) height_ = height;
}

void ScriptedInput::clickMouse(int button) {
    if (button >= 0 && button < 3) mouse_[button] = true;
}

void ScriptedInput::poll(InputFrame& frame) {
    frame.touches = touches_;
    frame.screenWidth = width_;
    frame.screenHeight = height_;
    frame.attitude = attitude_;
    frame.axes = axes_;
    frame.backKeyDown = back_;
    std::copy(std::begin(mouse_), std::end(mouse_), std::begin(frame.mouseButtonDown));
    // A finger put down is a touch player's, unless the script says otherwise.
    const bool fingerDown = std::any_of(touches_.begin(), touches_.end(),
                                        [](const Touch& t) { return t.phase == TouchPhase::Began; });
    frame.device = device_ != Device::None ? device_ : fingerDown ? Device::Touch : Device::None;
    frame.replay = replay_;
    back_ = false;
    device_ = Device::None;
    std::fill(std::begin(mouse_), std::end(mouse_), false);

    // Age the fingers for the next frame.
    std::erase_if(touches_, [](const Touch& t) {
        return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
    });
    for (Touch& t : touches_) {
        t.phase = TouchPhase::Stationary;
        t.deltaPosition = engine::vec2(0.0f);
    }
}

}  // namespace input
