/*
 * Works out screen rectangles on demand: screenRect() asks parentRectOf() for the space around it,
 * which calls screenRect() on the nearest placed ancestor, and so on up to a canvas or the
 * reference screen. Nothing is cached, so a moved parent shows at the next call, at the price of
 * walking the chain each time.
 */
#include "platform/ui/Rect.h"

#include "platform/engine/GameObject.h"
#include "platform/ui/Canvas.h"

namespace ui {

void RectTransform::place(vec2 anchor, vec2 offset, vec2 size, vec2 pivotAt) {
    anchorMin = anchor;
    anchorMax = anchor;
    pivot = pivotAt;
    anchoredPosition = offset;
    sizeDelta = size;
}

void RectTransform::stretch(float left, float top, float right, float bottom) {
    anchorMin = {0.0f, 0.0f};
    anchorMax = {1.0f, 1.0f};
    pivot = {0.5f, 0.5f};
    // Margins of 10 left and 30 right in a parent 200 wide give a width of 160 and move the centre
    // by -10, so the box runs from 10 to 170.
    sizeDelta = {-(left + right), -(top + bottom)};
    anchoredPosition = {(left - right) * 0.5f, (top - bottom) * 0.5f};
}

Rect RectTransform::screenRect() const {
    Rect parent = parentRectOf(gameObject());
    vec2 boxMin = parent.min() + vec2(parent.width, parent.height) * anchorMin;
    vec2 boxMax = parent.min() + vec2(parent.width, parent.height) * anchorMax;
    vec2 boxSize = boxMax - boxMin;
    vec2 size = boxSize + sizeDelta;
    vec2 pivotPoint = boxMin + boxSize * pivot + anchoredPosition;
    vec2 topLeft = pivotPoint - size * pivot;
    return {topLeft.x, topLeft.y, size.x, size.y};
}

Rect parentRectOf(const engine::GameObject& object) {
    for (engine::GameObject* p = object.parent(); p; p = p->parent()) {
        if (auto* rt = p->getComponent<RectTransform>()) return rt->screenRect();
        if (auto* canvas = p->getComponent<Canvas>()) return canvas->rect();
    }
    return {0.0f, 0.0f, kReferenceSize.x, kReferenceSize.y};
}

Rect screenRectOf(const engine::GameObject& object) {
    if (auto* rt = object.getComponent<RectTransform>()) return rt->screenRect();
    return {};
}

}  // namespace ui
