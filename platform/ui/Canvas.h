// The root of one screen of widgets. Canvases with a higher sortOrder are
// drawn over lower ones; inside a canvas later siblings are drawn over
// earlier ones and children over their parents. The pointer dispatcher
// follows the same order, so what is seen on top is what gets the touch.
#pragma once

#include "platform/engine/Component.h"
#include "platform/ui/Rect.h"

namespace ui {

class Canvas : public engine::Component {
public:
    int sortOrder = 0;
    // The canvas fills the reference screen (see ReferenceScaler for other
    // window shapes).
    vec2 size = kReferenceSize;

    Rect rect() const { return {0.0f, 0.0f, size.x, size.y}; }
};

}  // namespace ui
