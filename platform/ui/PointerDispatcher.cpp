#include "platform/ui/PointerDispatcher.h"

#include "platform/engine/Engine.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Rect.h"

#include <algorithm>
#include <vector>

namespace ui {
namespace {

bool acceptsPointer(const engine::GameObject& o) {
    return !o.anyComponent<RaycastFilter>(
        [](RaycastFilter* filter) { return filter->isActiveAndEnabled() && !filter->acceptsPointer(); });
}

// Whether this object could take part in hit testing.
bool mayBeTarget(const engine::GameObject& o) {
    return o.getComponent<RectTransform>() && (o.getComponent<Graphic>() || o.getComponent<Selectable>());
}

// Whether this object takes part in hit testing now.
bool isTarget(const engine::GameObject& o) {
    if (!o.getComponent<RectTransform>()) return false;
    return o.anyComponent<Graphic>([](Graphic* g) { return g->raycastTarget && g->enabled(); }) ||
           o.anyComponent<Selectable>([](Selectable* s) { return s->enabled(); });
}

// Depth-first in drawing order, the objects that may be a target.
template <class Target>
void collect(engine::GameObject& o, std::vector<Target>& out) {
    if (mayBeTarget(o)) out.push_back({&o});
    for (engine::GameObject* child : o.children()) collect(*child, out);
}

Selectable* selectableFor(engine::GameObject* o) {
    for (; o; o = o->parent())
        if (auto* s = o->getComponent<Selectable>(); s && s->enabled()) return s;
    return nullptr;
}

}  // namespace

const std::vector<PointerDispatcher::CanvasTargets>& PointerDispatcher::targets() const {
    if (targetsVersion_ == engine_.structureVersion()) return targets_;
    targets_.clear();
    for (Canvas* canvas : engine_.findObjectsOfType<Canvas>(true)) {
        CanvasTargets t;
        t.canvas = engine::Ref<Canvas>(canvas);
        collect(canvas->gameObject(), t.targets);
        targets_.push_back(std::move(t));
    }
    targetsVersion_ = engine_.structureVersion();
    return targets_;
}

Selectable* PointerDispatcher::hitTest(engine::vec2 point) const {
    Selectable* s = selectableFor(topmostAt(point));
    return s && s->isInteractable() ? s : nullptr;
}

engine::GameObject* PointerDispatcher::topmostAt(engine::vec2 point) const {
    std::vector<const CanvasTargets*>& canvases = canvasScratch_;
    canvases.clear();
    for (const CanvasTargets& t : targets())
        if (t.canvas && t.canvas->isActiveAndEnabled()) canvases.push_back(&t);
    // Stable (equal sort orders keep creation order), by insertion: there
    // are a handful.
    for (std::size_t i = 1; i < canvases.size(); ++i)
        for (std::size_t j = i; j > 0 && canvases[j]->canvas->sortOrder < canvases[j - 1]->canvas->sortOrder; --j)
            std::swap(canvases[j], canvases[j - 1]);
    // The last hit in drawing order is the one drawn on top: looked for
    // from the top down, it is the first.
    for (auto c = canvases.rbegin(); c != canvases.rend(); ++c)
        for (auto entry = (*c)->targets.rbegin(); entry != (*c)->targets.rend(); ++entry) {
            engine::GameObject* o = entry->object;
            if (o->activeInHierarchy() && isTarget(*o) && acceptsPointer(*o) &&
                screenRectOf(*o).contains(point))
                return o;
        }
    return nullptr;
}

namespace {
PointerDispatcher::Observer& observer() {
    static PointerDispatcher::Observer o;
    return o;
}
int dispatchDepth = 0;  // > 0 inside a dispatch: the calls a dispatcher makes itself
struct DepthGuard {
    DepthGuard() { ++dispatchDepth; }
    ~DepthGuard() { --dispatchDepth; }
};
}  // namespace

void PointerDispatcher::setObserver(Observer o) { observer() = std::move(o); }

Selectable* PointerDispatcher::dispatch(int touchId, engine::vec2 point, PointerPhase phase) {
    if (dispatchDepth == 0 && observer()) observer()(touchId, point, phase);
    const DepthGuard guard;
    switch (phase) {
        case PointerPhase::Down: {
            // A second press with the same id without a release: release the first.
            if (captures_.count(touchId)) dispatch(touchId, point, PointerPhase::Cancel);
            Selectable* s = hitTest(point);
            if (!s) return nullptr;
            captures_[touchId] = engine::Ref<Selectable>(s);
            s->pointerDown(point);
            return s;
        }
        case PointerPhase::Move: {
            auto it = captures_.find(touchId);
            if (it == captures_.end()) return nullptr;
            Selectable* s = it->second.get();
            if (s) s->pointerDrag(point);
            return s;
        }
        case PointerPhase::Up:
        case PointerPhase::Cancel: {
            auto it = captures_.find(touchId);
            if (it == captures_.end()) return nullptr;
            Selectable* s = it->second.get();  // empty when the widget was destroyed
            captures_.erase(it);
            if (!s) return nullptr;
            s->pointerUp(point);
            if (phase == PointerPhase::Up && hitTest(point) == s) s->click();
            return s;
        }
    }
    return nullptr;
}

void PointerDispatcher::hold(int touchId, engine::vec2 point) {
    if (Selectable* s = hitTest(point)) captures_[touchId] = engine::Ref<Selectable>(s);
}

void PointerDispatcher::cancelAll() {
    while (!captures_.empty()) dispatch(captures_.begin()->first, {}, PointerPhase::Cancel);
}

}  // namespace ui
