// Where an open drop-down shows its options: one row per option under the
// drop-down's own rectangle, each as tall as it. Shared by the painter and
// by the input that turns a touch on a row into Dropdown::choose.
#pragma once

#include "platform/ui/Rect.h"

namespace ui {

inline Rect dropdownRowRect(const Rect& dropdown, int index) {
    return {dropdown.x, dropdown.y + dropdown.height * static_cast<float>(index + 1), dropdown.width,
            dropdown.height};
}

}  // namespace ui
