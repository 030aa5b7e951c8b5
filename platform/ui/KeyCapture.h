// A button that, once pressed, takes the next key the player presses: the
// settings page's key rebinding. The desktop input hands it the key's name
// (and Escape gives up); onListen lets its label ask for the key.
#pragma once

#include "platform/ui/Selectable.h"

#include <string>

namespace ui {

class KeyCapture : public Selectable {
public:
    Event<> onListen;
    Event<const std::string&> onKey;  // the key's name
    Event<> onCancel;

    bool listening() const { return listening_ && isInteractable(); }
    void click() override {
        if (!isInteractable()) return;
        listening_ = true;
        onListen.invoke();
    }
    void takeKey(const std::string& name) {
        listening_ = false;
        onKey.invoke(name);
    }
    void cancel() {
        if (!listening_) return;
        listening_ = false;
        onCancel.invoke();
    }

private:
    bool listening_ = false;
};

}  // namespace ui
