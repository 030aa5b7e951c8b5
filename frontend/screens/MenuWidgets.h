// Small builders the front-end scenes share: buttons wired to a handler,
// labelled toggles, full-screen pages with a title and a back button, in
// the 1920 x 1080 reference resolution.
#pragma once

#include "platform/ui/Graphic.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/WidgetFactory.h"

#include <functional>
#include <string>

namespace scenes::menu {

using ui::Placement;
using ui::vec2;

// Anchors (fractions of the parent, y down).
inline constexpr vec2 kTopLeft{0.0f, 0.0f}, kTop{0.5f, 0.0f}, kTopRight{1.0f, 0.0f};
inline constexpr vec2 kLeft{0.0f, 0.5f}, kCentre{0.5f, 0.5f}, kRight{1.0f, 0.5f};
inline constexpr vec2 kBottomLeft{0.0f, 1.0f}, kBottom{0.5f, 1.0f}, kBottomRight{1.0f, 1.0f};

inline constexpr ui::Color kBackdrop{0.05f, 0.07f, 0.11f, 1.0f};
inline constexpr ui::Color kCard{0.1f, 0.12f, 0.18f, 1.0f};  // opaque: a card hides what it lies over
inline constexpr ui::Color kButton{0.16f, 0.2f, 0.3f, 1.0f};
inline constexpr ui::Color kAccent{0.95f, 0.65f, 0.15f, 1.0f};
inline constexpr ui::Color kMuted{0.7f, 0.74f, 0.8f, 1.0f};

// A button that runs `onClick`.
engine::GameObject& button(engine::Engine& e, const std::string& name, engine::GameObject& parent, const Placement& at,
                           const std::string& label, std::function<void()> onClick, ui::Color color = kButton);
// A toggle with a text label to the right of its box; `onChange` runs on a change.
ui::Toggle& toggle(engine::Engine& e, const std::string& name, engine::GameObject& parent, const Placement& at,
                   const std::string& label, std::function<void()> onChange = {});
// Left-aligned text.
ui::Text& label(engine::Engine& e, const std::string& name, engine::GameObject& parent, const Placement& at,
                const std::string& text, float fontSize = 36.0f, ui::TextAlign align = ui::TextAlign::Left);
// A full-screen page (hidden): backdrop, title at the top and a "Back"
// button at the top left that runs `onBack`.
engine::GameObject& page(engine::Engine& e, const std::string& name, engine::GameObject& parent, const std::string& title,
                         std::function<void()> onBack);

}  // namespace scenes::menu
