/*
 * New values pass through clampToRange() before they are stored, and setValue() notifies only when
 * the result differs. A touch reaches it by way of setFromPoint(), which turns the point into a
 * fraction of the rectangle's width.
 */
#include "platform/ui/Slider.h"

#include "platform/engine/GameObject.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Rect.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace ui {

void Slider::setRange(float minValue, float maxValue) {
    if (!std::isfinite(minValue) || !std::isfinite(maxValue)) return;
    if (minValue > maxValue) std::swap(minValue, maxValue);
    min_ = minValue;
    max_ = maxValue;
    // Listeners run here only if the old value no longer fits the new range.
    setValue(value_);
}

void Slider::setWholeNumbers(bool on) {
    whole_ = on;
    setValue(value_);
}

float Slider::clampToRange(float v) const {
    // NaN compares unequal to everything, so letting it through would notify on every call; the
    // old value stays instead.
    if (std::isnan(v)) return value_;
    v = std::clamp(v, min_, max_);
    if (whole_) v = std::round(v);
    return v;
}

void Slider::setValue(float v) {
    float clamped = clampToRange(v);
    if (clamped == value_) return;
    value_ = clamped;
    onValueChanged.invoke(value_);
}

float Slider::normalizedValue() const { return max_ > min_ ? (value_ - min_) / (max_ - min_) : 0.0f; }

void Slider::setNormalizedValue(float t) { setValue(min_ + std::clamp(t, 0.0f, 1.0f) * (max_ - min_)); }

Text* Slider::label() const {
    for (engine::GameObject* child : gameObject().children())
        if (Text* t = child->getComponentInChildren<Text>(true)) return t;
    return nullptr;
}

void Slider::setFromPoint(engine::vec2 point) {
    if (!isInteractable()) return;
    Rect r = screenRectOf(gameObject());
    if (r.width <= 0.0f) return;
    // At x 100 and 400 wide, a point at 300 gives 0.5. A drag past either end is clamped and holds
    // the value at that limit.
    setNormalizedValue((point.x - r.x) / r.width);
}

void Slider::pointerDown(engine::vec2 point) {
    Selectable::pointerDown(point);
    setFromPoint(point);
}

void Slider::pointerDrag(engine::vec2 point) { setFromPoint(point); }

}  // namespace ui
