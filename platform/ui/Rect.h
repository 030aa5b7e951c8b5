// Widget rectangles in the reference resolution (1920 x 1080, landscape).
// Coordinates have their origin at the top-left corner of the screen, x to
// the right and y downwards, in reference units.
//
// A RectTransform places its object's rectangle inside the parent's, the
// same way the widget editors of game engines do: the anchors pick a box in
// the parent (fractions 0..1), the size is that box's size plus sizeDelta,
// and the pivot (fractions of the own rectangle) sits at the anchor box's
// pivot point moved by anchoredPosition. Objects without a RectTransform
// parent are placed in the canvas (Canvas.h) or the full reference screen.
#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"

namespace ui {

using engine::vec2;

inline constexpr vec2 kReferenceSize{1920.0f, 1080.0f};

struct Rect {
    float x = 0.0f;  // left
    float y = 0.0f;  // top
    float width = 0.0f;
    float height = 0.0f;

    vec2 min() const { return {x, y}; }
    vec2 max() const { return {x + width, y + height}; }
    vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    // Edges included on the left/top, excluded on the right/bottom, so two
    // widgets that share an edge never both claim a point.
    bool contains(vec2 p) const { return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height; }
    bool overlaps(const Rect& o) const {
        return x < o.x + o.width && o.x < x + width && y < o.y + o.height && o.y < y + height;
    }
    friend bool operator==(const Rect&, const Rect&) = default;
};

class RectTransform : public engine::Component {
public:
    vec2 anchorMin{0.5f, 0.5f};
    vec2 anchorMax{0.5f, 0.5f};
    vec2 pivot{0.5f, 0.5f};
    vec2 anchoredPosition{0.0f, 0.0f};
    vec2 sizeDelta{100.0f, 100.0f};

    // A fixed-size rectangle whose pivot sits at `anchor` of the parent
    // (both as fractions), moved by `offset`.
    void place(vec2 anchor, vec2 offset, vec2 size, vec2 pivotAt);
    void place(vec2 anchor, vec2 offset, vec2 size) { place(anchor, offset, size, anchor); }
    // Fills the parent, inset by the margins (left, top, right, bottom).
    void stretch(float left = 0.0f, float top = 0.0f, float right = 0.0f, float bottom = 0.0f);

    // The rectangle on the reference screen, through every parent.
    Rect screenRect() const;
};

// The rectangle of an object's parent space: the nearest RectTransform up
// the chain, else its canvas, else the whole reference screen.
Rect parentRectOf(const engine::GameObject& object);

// The object's rectangle, or an empty rectangle when it has no RectTransform.
Rect screenRectOf(const engine::GameObject& object);

}  // namespace ui
