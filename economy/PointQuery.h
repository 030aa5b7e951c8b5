// 2D point queries on the UI model: which collider lies under a fixed
// marker. The case reel asks for the cell under its centre line (cells are
// rectangles); the prize wheel asks for the segment under its pointer
// (segments are angular sectors of a turning disc).
#pragma once

#include "economy/EconomyRules.h"
#include "platform/engine/Component.h"
#include "platform/ui/Rect.h"

#include <string>

namespace economy {

// The 2D collider of a reel cell: the cell's own rectangle. It remembers
// the rarity class the cell was drawn in (for tools; the drop goes by the
// picture's name).
class CellCollider : public engine::Component {
public:
    Rarity rarity = Rarity::Points;
};

// The first active child of `strip` with a CellCollider whose rectangle
// contains `point`, or nullptr (a gap, or past either end).
engine::GameObject* cellUnder(const engine::GameObject& strip, ui::vec2 point);

// The centre of an object's rectangle on the reference screen.
ui::vec2 markerPoint(const engine::GameObject& marker);

// A segment of the wheel: the sector from startDegrees to endDegrees
// (clockwise from the top, in the wheel's own frame) between the radii.
class SectorCollider : public engine::Component {
public:
    float startDegrees = 0.0f;
    float endDegrees = 0.0f;
    float innerRadius = 0.0f;
    float outerRadius = 1e9f;
};

// The turning disc of the wheel: its rotation in degrees (clockwise). The
// centre is the centre of the object's rectangle.
class WheelDisc : public engine::Component {
public:
    float angleDegrees = 0.0f;
    void turn(float degrees);
};

// The first active child of the disc's object with a SectorCollider that
// contains `point` once the disc's rotation is taken off, or nullptr.
engine::GameObject* segmentUnder(const WheelDisc& disc, ui::vec2 point);

}  // namespace economy
