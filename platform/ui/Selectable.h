// Base of every widget that reacts to touches. The pointer dispatcher
// (PointerDispatcher.h) calls pointerDown / pointerDrag / pointerUp /
// click on the widget under the touch; tests call the same functions.
#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/ui/Event.h"

namespace ui {

// A per-element touch filter: while acceptsPointer() is false the element
// is skipped by the dispatcher, as if it were not there.
class RaycastFilter : public engine::Component {
public:
    virtual bool acceptsPointer() const = 0;
};

class Selectable : public engine::Component {
public:
    bool interactable = true;

    Event<> onPointerDown;
    Event<> onPointerUp;

    // The touch went down on this widget.
    virtual void pointerDown(engine::vec2 point) {
        (void)point;
        onPointerDown.invoke();
    }
    // A captured touch moved (sliders follow it).
    virtual void pointerDrag(engine::vec2 point) { (void)point; }
    // The captured touch was released, over this widget or elsewhere.
    virtual void pointerUp(engine::vec2 point) {
        (void)point;
        onPointerUp.invoke();
    }
    // Down and up on this widget: the widget's own action.
    virtual void click() {}

    // Interactable, enabled and on an active object.
    bool isInteractable() const { return interactable && isActiveAndEnabled(); }
};

}  // namespace ui
