// A push button. Click listeners run on a completed press (down and up on
// the button); the pointer-down / pointer-up listeners run at once on press
// and release, for hold-to-act controls such as the strafe buttons.
#pragma once

#include "platform/ui/Selectable.h"

namespace ui {

class Button : public Selectable {
public:
    Event<> onClick;

    // Runs the click listeners when the button is interactable; a test or a
    // scripted action calls this like a finger would.
    void click() override {
        if (isInteractable()) onClick.invoke();
    }
};

}  // namespace ui
