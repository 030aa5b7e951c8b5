// A pointer on the window: window pixels are scaled into the reference
// screen (ReferenceScaler.h), an open drop-down takes the next press for its
// rows, a press elsewhere ends text entry, and the rest goes to the pointer
// dispatcher. The desktop window's mouse, fingers and keys all come through
// here, and tests press through it the same way, without a window.
#pragma once

#include "platform/engine/Math.h"
#include "platform/ui/PointerDispatcher.h"
#include "platform/ui/ReferenceScaler.h"

#include <map>
#include <string>

namespace engine {
class Engine;
class GameObject;
}  // namespace engine

namespace ui {

class InputField;

class ScreenPointer {
public:
    explicit ScreenPointer(engine::Engine& engine) : engine_(engine), dispatcher_(engine) {}

    // Window size in the units of the points given below.
    void setWindowSize(float width, float height) { scaler_.setWindowSize(width, height); }
    const ReferenceScaler& scaler() const { return scaler_; }
    PointerDispatcher& dispatcher() { return dispatcher_; }
    const PointerDispatcher& dispatcher() const { return dispatcher_; }

    // A touch at window coordinates; returns the widget that took it.
    Selectable* touch(int touchId, engine::vec2 windowPoint, PointerPhase phase);
    // The widget a press at this window point would reach.
    Selectable* hitTest(engine::vec2 windowPoint) const {
        return dispatcher_.hitTest(scaler_.toReference(windowPoint));
    }

    // A key standing for an on-screen control: pressed at the centre of the
    // active object of that name, so a hidden or covered control is not
    // pressed, and released at the same point (a button clicks). Returns
    // false when no such control is shown.
    bool pressControl(int touchId, const std::string& control);
    void releaseControl(int touchId);

    void cancelAll() { dispatcher_.cancelAll(); }

private:
    bool dropdownRowPress(engine::vec2 reference);

    engine::Engine& engine_;
    PointerDispatcher dispatcher_;
    ReferenceScaler scaler_;
    std::map<int, engine::vec2> keyPoints_;  // where each held key pressed
};

// The input field being typed into, or nullptr.
InputField* focusedField(const engine::Engine& engine);

}  // namespace ui
