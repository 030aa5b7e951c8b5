// Keyboard use of a screen of widgets: arrow keys move a focus to the
// nearest widget in that direction that a touch could reach (on top,
// active, interactable), Tab and Shift+Tab step through them in reading
// order, Enter or Space presses the focused one as a click would. On a
// focused slider Left and Right step its value; an open drop-down takes Up
// and Down for its entries and Enter to choose. Keys reach it only where
// no player steers (the menu scenes); the renderer outlines the focus.
#pragma once

#include "platform/engine/Math.h"
#include "platform/engine/Ref.h"
#include "platform/ui/Selectable.h"

#include <vector>

namespace engine {
class Engine;
}

namespace ui {

enum class NavKey { Up, Down, Left, Right, Next, Previous, Press };

class KeyboardNavigator {
public:
    explicit KeyboardNavigator(engine::Engine& engine) : engine_(engine) {}

    // Returns true when the key was used.
    bool key(NavKey k);

    // The focused widget, or nullptr (none yet, or it went away or hid).
    Selectable* focused() const;
    void setFocus(Selectable* s) { focus_ = engine::Ref<Selectable>(s); }

    // Every widget a touch could reach now, in reading order.
    std::vector<Selectable*> reachable() const;

private:
    bool move(engine::vec2 direction);
    bool step(int by);

    engine::Engine& engine_;
    engine::Ref<Selectable> focus_;
};

}  // namespace ui
