// An on/off switch; a click flips it. Listeners get the new state and run
// only when the state actually changes.
#pragma once

#include "platform/ui/Selectable.h"

namespace ui {

class Toggle : public Selectable {
public:
    Event<bool> onValueChanged;
    // How it shows its state: a check box at its left edge (settings), or a
    // frame round the whole widget when on (a slot with a picture in it).
    enum class Look { CheckBox, Frame };
    Look look = Look::CheckBox;

    bool isOn() const { return isOn_; }
    void setIsOn(bool on) {
        if (on == isOn_) return;
        isOn_ = on;
        onValueChanged.invoke(on);
    }
    // Sets the state without notifying (loading stored settings).
    void setIsOnWithoutNotify(bool on) { isOn_ = on; }

    void click() override {
        if (isInteractable()) setIsOn(!isOn_);
    }

private:
    bool isOn_ = false;
};

}  // namespace ui
