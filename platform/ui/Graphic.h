// Drawable widgets: panels, images and texts. They hold what a renderer
// needs (a colour, a picture name, a string and its size) and nothing else.
// A graphic with raycastTarget set stops touches from reaching widgets
// drawn below it (a dead screen over the strafe buttons).
#pragma once

#include "platform/engine/Component.h"

#include <string>

namespace ui {

struct Color {
    float r = 1.0f, g = 1.0f, b = 1.0f, a = 1.0f;
    friend bool operator==(const Color&, const Color&) = default;
};

namespace colors {
inline constexpr Color white{1.0f, 1.0f, 1.0f, 1.0f};
inline constexpr Color black{0.0f, 0.0f, 0.0f, 1.0f};
inline constexpr Color clear{0.0f, 0.0f, 0.0f, 0.0f};
inline constexpr Color dim{0.0f, 0.0f, 0.0f, 0.6f};  // modal screen backdrops
}  // namespace colors

class Graphic : public engine::Component {
public:
    Color color = colors::white;
    bool raycastTarget = true;
};

// A plain coloured rectangle; screens and their backdrops.
class Panel : public Graphic {};

// A picture by name (resolved by the renderer), tinted by color.
class Image : public Graphic {
public:
    std::string sprite;
};

enum class TextAlign { Left, Center, Right };

class Text : public Graphic {
public:
    Text() { raycastTarget = false; }  // labels let touches through to their widget
    std::string text;
    float fontSize = 36.0f;  // reference units
    TextAlign align = TextAlign::Center;
    bool fromTop = false;  // lines start at the top of the box (lists); otherwise centred in it
};

// Children show only inside this object's rectangle (a scrolling strip in
// its window). Drawing only: touches are not clipped.
class RectMask : public engine::Component {};

}  // namespace ui
