#include "platform/input/Input.h"

#include "platform/engine/Engine.h"

namespace input {

float Input::getAxis(const std::string& name) const {
    auto it = frame_.axes.find(name);
    return it == frame_.axes.end() ? 0.0f : it->second;
}

void Input::pollFrom(InputSource& source) {
    InputFrame next;
    next.screenWidth = frame_.screenWidth;
    next.screenHeight = frame_.screenHeight;
    source.poll(next);
    if (next.screenWidth <= 0) next.screenWidth = kDefaultScreenWidth;
    if (next.screenHeight <= 0) next.screenHeight = kDefaultScreenHeight;
    frame_ = std::move(next);
    if (frame_.device != Device::None) lastDevice_ = frame_.device;
    if (observer_) observer_(frame_);
}

void Input::reset() {
    frame_ = InputFrame{};
    lastDevice_ = Device::Touch;
    multiTouch_ = false;
    gyroEnabled_ = false;
}

Input& get() {
    static Input input;
    return input;
}

// The callback holds source by reference, so source must outlive this poller.
InputPoller::InputPoller(engine::Engine& engine, InputSource& source)
    : engine_(engine), id_(engine.addPoller([&source] { get().pollFrom(source); })) {}

InputPoller::~InputPoller() { engine_.removePoller(id_); }

}  // namespace input
