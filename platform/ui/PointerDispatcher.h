// Turns touches (a point in reference units, a phase, a touch id) into the
// same widget calls a test makes. A press goes to the topmost widget under
// the point that is active and accepts touches; that widget captures the
// touch, so its drags and its release reach it wherever the finger goes. A
// release over the pressed widget is also a click.
//
// "Topmost" follows the drawing order (Canvas.h). A raycast-target graphic
// on top blocks what lies below; touching a widget's child (its label, its
// icon) counts as touching the nearest Selectable above it.
#pragma once

#include "platform/engine/Math.h"
#include "platform/engine/Ref.h"
#include "platform/ui/Selectable.h"

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

namespace engine {
class Engine;
}

namespace ui {

class Canvas;

enum class PointerPhase { Down, Move, Up, Cancel };

class PointerDispatcher {
public:
    explicit PointerDispatcher(engine::Engine& engine) : engine_(engine) {}

    // Returns the widget that handled the touch, or nullptr.
    Selectable* dispatch(int touchId, engine::vec2 point, PointerPhase phase);

    // The interactable widget a press at this point would reach, or nullptr.
    Selectable* hitTest(engine::vec2 point) const;
    // The object drawn on top at this point that takes touches (a widget,
    // its label's owner or a blocking graphic), or nullptr.
    engine::GameObject* topmostAt(engine::vec2 point) const;

    // Takes a touch as held on the widget a press at `point` reaches,
    // without pressing it (a replay beginning while a finger is down): its
    // drags and release then reach that widget.
    void hold(int touchId, engine::vec2 point);

    // Touches currently held on a widget.
    std::size_t capturedCount() const { return captures_.size(); }
    // Sees every dispatch made from outside a dispatcher (not the releases
    // a dispatcher makes itself), so a replay can make the same calls again.
    // One per process (the replay recorder); empty: none.
    using Observer = std::function<void(int touchId, engine::vec2 point, PointerPhase phase)>;
    static void setObserver(Observer observer);

    // Releases every captured touch (pointer-up without click), e.g. when the
    // window loses focus.
    void cancelAll();

private:
    // Per canvas, in creation order, the objects that could take a touch
    // (a rect and a graphic or a selectable), depth-first in drawing order.
    // Rebuilt when the scene's
    // structure changes (so every object listed still exists: a destroy
    // changes it); what is enabled, active or where is asked anew on every
    // test.
    struct Target {
        engine::GameObject* object;
    };
    struct CanvasTargets {
        engine::Ref<Canvas> canvas;
        std::vector<Target> targets;
    };
    const std::vector<CanvasTargets>& targets() const;

    engine::Engine& engine_;
    std::map<int, engine::Ref<Selectable>> captures_;
    mutable std::vector<CanvasTargets> targets_;
    mutable std::uint64_t targetsVersion_ = ~std::uint64_t{0};
    mutable std::vector<const CanvasTargets*> canvasScratch_;  // reused by hitTest
};

}  // namespace ui
