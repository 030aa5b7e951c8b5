// Shorthands for building screens in code: each creates a named object
// under `parent` with a RectTransform placed as given, plus the widget.
#pragma once

#include "platform/engine/GameObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Rect.h"
#include "platform/ui/Slider.h"

#include <string>

namespace engine {
class Engine;
}

namespace ui {

// Where a widget sits in its parent: a fixed-size box at an anchor (pivot
// at the same fractions), or stretched over the parent with margins.
struct Placement {
    vec2 anchor{0.5f, 0.5f};
    vec2 offset{0.0f, 0.0f};
    vec2 size{100.0f, 100.0f};
    bool stretch = false;
    float margin = 0.0f;

    static Placement at(vec2 anchor, vec2 offset, vec2 size) { return {anchor, offset, size, false, 0.0f}; }
    static Placement fill(float margin = 0.0f) { return {{0.5f, 0.5f}, {0.0f, 0.0f}, {0.0f, 0.0f}, true, margin}; }
};

engine::GameObject& makeCanvas(engine::Engine& e, const std::string& name, int sortOrder = 0);
engine::GameObject& makeRect(engine::Engine& e, const std::string& name, engine::GameObject& parent, const Placement& at);
engine::GameObject& makePanel(engine::Engine& e, const std::string& name, engine::GameObject& parent, const Placement& at,
                              Color color = colors::dim);
engine::GameObject& makeText(engine::Engine& e, const std::string& name, engine::GameObject& parent, const Placement& at,
                             const std::string& text, float fontSize = 36.0f);
// A button with an image background and a label child named "Text".
engine::GameObject& makeButton(engine::Engine& e, const std::string& name, engine::GameObject& parent, const Placement& at,
                               const std::string& label);
// A slider with its label child named "Label".
engine::GameObject& makeSlider(engine::Engine& e, const std::string& name, engine::GameObject& parent, const Placement& at,
                               float minValue, float maxValue, float value, const std::string& label);

}  // namespace ui
