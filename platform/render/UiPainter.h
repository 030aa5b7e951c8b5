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
namespace ui {
class Image;
class Selectable;
struct Rect;
}

namespace render {

class PictureCache;

class UiPainter {
public:
    // titleFont: the same face rasterised larger, for big texts (may be font).
    // pictures: where image widgets find their sprite (nullptr: none, every
    // image draws as its tinted rectangle).
    explicit UiPainter(ImFont* font, ImFont* titleFont = nullptr, PictureCache* pictures = nullptr)
        : font_(font), titleFont_(titleFont ? titleFont : font), pictures_(pictures) {}

    // width and height in ImGui display units (window units).
    void paint(const engine::Engine& engine, ImDrawList* draw, float width, float height);

    // The widget under the mouse (lit up) and the keyboard focus (outlined);
    // nullptr for none. Read at the next paint.
    void setHover(const ui::Selectable* s) { hover_ = s; }
    void setFocus(const ui::Selectable* s) { focus_ = s; }
    // Window units to reference units, at the last painted window size.
    engine::vec2 toReference(engine::vec2 windowPoint) const { return scaler_.toReference(windowPoint); }

private:
    void paintObject(const engine::GameObject& object, ImDrawList* draw);
    void paintOverlays(const engine::Engine& engine, ImDrawList* draw);
    // An image's picture (a rank badge or a loaded texture); false when it has none.
    bool drawPicture(ImDrawList* draw, const ui::Rect& r, const ui::Image& image, float rollDegrees);

    ImFont* font_;
    ImFont* titleFont_;
    PictureCache* pictures_;
    ui::ReferenceScaler scaler_;
    const ui::Selectable* hover_ = nullptr;
    const ui::Selectable* focus_ = nullptr;
};

}  // namespace render
