#include "economy/PointQuery.h"

#include "platform/engine/GameObject.h"
#include "platform/engine/Math.h"

#include <cmath>

namespace economy {

namespace {

// The same placement as RectTransform::screenRect, with the parent's
// rectangle computed once for all the strip's cells.
ui::Rect rectIn(const ui::RectTransform& rt, const ui::Rect& parent) {
    const ui::vec2 size{parent.width, parent.height};
    const ui::vec2 boxMin = parent.min() + size * rt.anchorMin;
    const ui::vec2 boxSize = size * (rt.anchorMax - rt.anchorMin);
    // With both anchors at 0.5 in a parent 100 wide at 0, sizeDelta 20 and pivot 0.5, the anchor
    // box is 0 wide, so own is 20 and the left edge lands at 40.
    const ui::vec2 own = boxSize + rt.sizeDelta;
    const ui::vec2 pivotPoint = boxMin + boxSize * rt.pivot + rt.anchoredPosition;
    const ui::vec2 topLeft = pivotPoint - own * rt.pivot;
    return {topLeft.x, topLeft.y, own.x, own.y};
}

}  // namespace

engine::GameObject* cellUnder(const engine::GameObject& strip, ui::vec2 point) {
    const ui::Rect stripRect = ui::screenRectOf(strip);
    for (engine::GameObject* cell : strip.children()) {
        if (!cell->activeInHierarchy()) continue;
        const CellCollider* collider = cell->getComponent<CellCollider>();
        const ui::RectTransform* rt = cell->getComponent<ui::RectTransform>();
        if (!collider || !collider->enabled() || !rt) continue;
        if (rectIn(*rt, stripRect).contains(point)) return cell;
    }
    return nullptr;
}

ui::vec2 markerPoint(const engine::GameObject& marker) { return ui::screenRectOf(marker).center(); }

void WheelDisc::turn(float degrees) {
    angleDegrees = std::fmod(angleDegrees + degrees, 360.0f);
    if (angleDegrees < 0.0f) angleDegrees += 360.0f;
    // The object turns with it, so the picture shows the angle the pointer
    // test uses (a roll is counter-clockwise on screen).
    gameObject().transform().setLocalRotation(engine::fromEuler(0.0f, 0.0f, -angleDegrees));
}

engine::GameObject* segmentUnder(const WheelDisc& disc, ui::vec2 point) {
    const ui::vec2 centre = ui::screenRectOf(disc.gameObject()).center();
    const ui::vec2 d = point - centre;
    const float radius = std::sqrt(d.x * d.x + d.y * d.y);
    // Clockwise from the top with y pointing down: atan2(x, -y).
    float angle = std::atan2(d.x, -d.y) * 180.0f / 3.14159265358979f - disc.angleDegrees;
    // A point straight right of the centre is at 90; on a disc turned by 120 that gives -30, hence
    // 330.
    angle = std::fmod(angle, 360.0f);
    if (angle < 0.0f) angle += 360.0f;
    for (engine::GameObject* seg : disc.gameObject().children()) {
        if (!seg->activeInHierarchy()) continue;
        const SectorCollider* s = seg->getComponent<SectorCollider>();
        if (!s || !s->enabled()) continue;
        if (radius < s->innerRadius || radius > s->outerRadius) continue;
        // The end is excluded, so a border shared by two sectors belongs to the one that starts
        // there.
        if (angle >= s->startDegrees && angle < s->endDegrees) return seg;
    }
    return nullptr;
}

}  // namespace economy
