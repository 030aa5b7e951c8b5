// Draws the UI model from its own data every frame: canvases by sort order,
// each subtree depth-first (later siblings over earlier ones, children over
// parents), the same order the pointer dispatcher hit-tests in. Widgets are
// drawn at their reference rectangles scaled to the window; nothing is kept
// between frames.
#pragma once

#include "platform/ui/ReferenceScaler.h"

struct ImDrawList;
struct ImFont;

namespace engine {
class Engine;
class GameObject;
}  // namespace engine

namespace render {

class UiPainter {
public:
    explicit UiPainter(ImFont* font) : font_(font) {}

    // width and height in ImGui display units (window units).
    void paint(const engine::Engine& engine, ImDrawList* draw, float width, float height);

private:
    void paintObject(const engine::GameObject& object, ImDrawList* draw);
    void paintOverlays(const engine::Engine& engine, ImDrawList* draw);

    ImFont* font_;
    ui::ReferenceScaler scaler_;
};

}  // namespace render
