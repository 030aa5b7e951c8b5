/*
 * Moves a focus among the widgets whose centre a touch would hit. key() first offers the key to a
 * focused open drop-down or slider; otherwise arrows go to move() and Next and Previous to step(),
 * which both choose from reachable() and store the choice with setFocus(). The stored focus is
 * tested again on each read, so a covered or disabled widget counts as no focus, and the next key
 * starts from an end of the reading order.
 */
#include "platform/ui/KeyboardNavigator.h"

#include "platform/engine/Engine.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/PointerDispatcher.h"
#include "platform/ui/Rect.h"
#include "platform/ui/Slider.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ui {

namespace {
engine::vec2 centreOf(const Selectable& s) { return screenRectOf(s.gameObject()).center(); }

// Slider steps per full range for the arrow keys.
constexpr float kSliderSteps = 20.0f;
}  // namespace

std::vector<Selectable*> KeyboardNavigator::reachable() const {
    // One dispatcher serves the whole loop, so its target list can be reused from widget to
    // widget.
    PointerDispatcher hits(engine_);
    std::vector<Selectable*> out;
    for (Selectable* s : engine_.findObjectsOfType<Selectable>()) {
        if (!s->isInteractable() || !s->gameObject().getComponent<RectTransform>()) continue;
        if (hits.hitTest(centreOf(*s)) == s) out.push_back(s);
    }
    std::stable_sort(out.begin(), out.end(), [](const Selectable* a, const Selectable* b) {
        const engine::vec2 pa = centreOf(*a), pb = centreOf(*b);
        // Rows first (a little slack for widgets of one row), then left to right.
        if (std::fabs(pa.y - pb.y) > 20.0f) return pa.y < pb.y;
        return pa.x < pb.x;
    });
    return out;
}

Selectable* KeyboardNavigator::focused() const {
    Selectable* s = focus_.get();
    if (!s || !s->isInteractable()) return nullptr;
    // focus_ is left alone when the test fails, so a widget that was covered for a while has its
    // focus again once uncovered, unless another took it.
    return PointerDispatcher(engine_).hitTest(centreOf(*s)) == s ? s : nullptr;
}

bool KeyboardNavigator::step(int by) {
    const std::vector<Selectable*> all = reachable();
    if (all.empty()) return false;
    const auto at = std::find(all.begin(), all.end(), focused());
    const int n = static_cast<int>(all.size());
    // A null focus is not in the list, so stepping starts at the first or last widget. Adding n
    // keeps the remainder from going negative: at index 0 of 5, a step of -1 gives 4.
    int index = at == all.end() ? (by > 0 ? 0 : n - 1) : (static_cast<int>(at - all.begin()) + by + n) % n;
    setFocus(all[static_cast<std::size_t>(index)]);
    return true;
}

bool KeyboardNavigator::move(engine::vec2 d) {
    Selectable* from = focused();
    if (!from) return step(1);
    const engine::vec2 origin = centreOf(*from);
    Selectable* best = nullptr;
    float bestScore = std::numeric_limits<float>::max();
    for (Selectable* s : reachable()) {
        if (s == from) continue;
        const engine::vec2 offset = centreOf(*s) - origin;
        const float along = offset.x * d.x + offset.y * d.y;
        if (along <= 1.0f) continue;
        const float across = std::fabs(offset.x * d.y - offset.y * d.x);
        // Moving right, a widget 100 to the right and 60 down scores 220 and loses to one 200
        // straight ahead, which scores 200.
        const float score = along + 2.0f * across;  // prefer what lies straight ahead
        if (score < bestScore) {
            bestScore = score;
            best = s;
        }
    }
    // With nothing in that direction the focus stays, and the key still counts as used.
    if (best) setFocus(best);
    return true;
}

bool KeyboardNavigator::key(NavKey k) {
    Selectable* f = focused();
    if (auto* dropdown = dynamic_cast<Dropdown*>(f); dropdown && dropdown->expanded()) {
        if (k == NavKey::Up || k == NavKey::Down) {  // the entry changes at once, as in a list box
            dropdown->setValue(dropdown->value() + (k == NavKey::Down ? 1 : -1));
            return true;
        }
        if (k == NavKey::Press) {
            dropdown->choose(dropdown->value());
            return true;
        }
    }
    if (auto* slider = dynamic_cast<Slider*>(f); slider && (k == NavKey::Left || k == NavKey::Right)) {
        const float stepSize = (slider->maxValue() - slider->minValue()) / kSliderSteps;
        slider->setValue(slider->value() + (k == NavKey::Right ? stepSize : -stepSize));
        return true;
    }
    switch (k) {
        case NavKey::Up: return move({0.0f, -1.0f});
        case NavKey::Down: return move({0.0f, 1.0f});
        case NavKey::Left: return move({-1.0f, 0.0f});
        case NavKey::Right: return move({1.0f, 0.0f});
        case NavKey::Next: return step(1);
        case NavKey::Previous: return step(-1);
        case NavKey::Press:
            // Without a focus the press only puts it on the first widget; it takes another press
            // to click.
            if (!f) return step(1);
            f->click();
            return true;
    }
    return false;
}

}  // namespace ui
