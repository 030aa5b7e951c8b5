#include "platform/render/UiPainter.h"

#include "platform/engine/Engine.h"
#include "platform/render/GameLook.h"
#include "platform/render/PictureCache.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/DropdownLayout.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Toggle.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace render {

namespace {
// alphaScale multiplies the colour's own alpha; 1 leaves it as it is.
ImU32 colour(const ui::Color& c, float alphaScale = 1.0f) {
    return ImGui::ColorConvertFloat4ToU32(ImVec4(c.r, c.g, c.b, c.a * alphaScale));
}

const ui::Color kTrack{0.1f, 0.1f, 0.12f, 0.85f};
const ui::Color kFill{0.95f, 0.65f, 0.15f, 1.0f};
const ui::Color kFieldBack = ui::kFieldBackground;
const ui::Color kListBack{0.12f, 0.12f, 0.15f, 0.95f};
// Texts drawn larger than this (pixels) use the large rasterisation.
constexpr float kLargeTextPixels = 52.0f;
const ui::Color kHoverLight{1.0f, 1.0f, 1.0f, 0.12f};

// Roll of the object on screen, degrees; positive turns counter-clockwise
// (the spinner turns itself clockwise with a negative roll).
float rollOf(const engine::GameObject& o) {
    // Brings angles above 180 into the negative range, so 350 becomes -10. A hair under 360
    // becomes a hair under 0, which fillRect() then treats as not turned.
    float roll = engine::toEuler(o.transform().rotation()).z;
    return roll > 180.0f ? roll - 360.0f : roll;
}

// A filled rectangle turned about its centre.
void fillRect(ImDrawList* draw, const ui::Rect& r, ImU32 col, float rollDegrees = 0.0f) {
    // Nearly every angle this small is invisible, so the plain axis-aligned rectangle will do.
    if (std::fabs(rollDegrees) < 0.01f) {
        draw->AddRectFilled(ImVec2(r.x, r.y), ImVec2(r.x + r.width, r.y + r.height), col);
        return;
    }
    // Turned by 90 degrees, c is 0 and s is 1: in a 100 by 20 box the top left corner (-50, -10)
    // lands at (-10, +50) from the centre, the bottom left, which is counter-clockwise on screen.
    const float a = rollDegrees * 3.14159265f / 180.0f, c = std::cos(a), s = std::sin(a);
    const engine::vec2 centre = r.center();
    auto corner = [&](float dx, float dy) {
        // Screen y grows downwards, so a counter-clockwise turn is (c, s; -s, c).
        return ImVec2(centre.x + dx * c + dy * s, centre.y - dx * s + dy * c);
    };
    const float hw = r.width * 0.5f, hh = r.height * 0.5f;
    // The corners go round the outline in order; swapping two of them would make the quad cross
    // itself.
    draw->AddQuadFilled(corner(-hw, -hh), corner(hw, -hh), corner(hw, hh), corner(-hw, hh), col);
}

// Lines of text that fit the width, breaking at spaces and at '\n'.
std::vector<std::string> wrapLines(ImFont* font, float size, const std::string& text, float width) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // The test includes the end of the text so that a final '\n' still yields its empty line:
    // "a\n" gives "a" and "".
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        std::string paragraph =
            text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // p, stop and cut point into paragraph, which must not change while they are in use.
        const char* p = paragraph.c_str();
        const char* stop = p + paragraph.size();
        // The loop below would skip an empty paragraph; this keeps blank lines in the spacing.
        if (p == stop) lines.emplace_back();
        while (p < stop) {
            // A width of zero or less means no wrapping. The wrap function takes a scale relative
            // to the font's own size, hence the division.
            const char* cut =
                width > 0.0f ? font->CalcWordWrapPositionA(size / font->FontSize, p, stop, width) : stop;
            if (cut == p) cut = p + 1;  // a single glyph wider than the box
            std::string line(p, cut);
            while (!line.empty() && line.back() == ' ') line.pop_back();
            // Already stripped of trailing spaces, which would otherwise count in the width and
            // push centred or right-aligned text off.
            lines.push_back(line);
            // The spaces at a break are skipped next so that the following line does not start
            // indented.
            p = cut;
            while (p < stop && *p == ' ') ++p;
        }
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return lines;
}

// Wraps to the box's width and centres the block vertically unless fromTop is set. At size 20 a
// line takes 23 pixels, so two lines in a box 100 high start (100 - 46) / 2 = 27 below its top.
// Nothing is clipped: a block taller than the box sticks out equally above and below.
void drawText(ImDrawList* draw, ImFont* font, const ui::Rect& r, const std::string& text, float size,
              ImU32 col, ui::TextAlign align, bool fromTop = false) {
    if (text.empty() || size <= 0.0f) return;
    const std::vector<std::string> lines = wrapLines(font, size, text, r.width);
    const float lineHeight = size * 1.15f;
    float y = fromTop ? r.y : r.y + (r.height - lineHeight * static_cast<float>(lines.size())) * 0.5f;
    for (const std::string& line : lines) {
        // Measures without wrapping, as the line has already been cut to fit.
        const float w = font->CalcTextSizeA(size, 1e9f, 0.0f, line.c_str()).x;
        float x = r.x;
        if (align == ui::TextAlign::Center) x = r.x + (r.width - w) * 0.5f;
        if (align == ui::TextAlign::Right) x = r.x + r.width - w;
        // Half of the spare line height goes above the glyphs, 1.5 pixels at size 20.
        draw->AddText(font, size, ImVec2(x, y + (lineHeight - size) * 0.5f), col, line.c_str());
        y += lineHeight;
    }
}

// A widget's own label (its first Text child) draws itself; a widget
// without one gets its value drawn by the painter.
bool hasTextChild(const engine::GameObject& o) {
    // Looks at direct children only, and skips inactive ones because paintObject() would not draw
    // them either.
    for (const engine::GameObject* child : o.children())
        if (child->activeSelf() && child->getComponent<ui::Text>()) return true;
    return false;
}

// The game's rank pictures (GameLook::rankPictures) where the build has no
// picture files: a round badge in the colour of its quarter of the list
// (bronze, silver, gold, diamond) with the rank's number. False for any
// other picture name.
bool drawRankBadge(ImDrawList* draw, ImFont* font, const ui::Rect& r, const std::string& sprite) {
    const int index = rankPictureIndex(sprite);
    if (index < 0) return false;
    const int group = index * 4 / static_cast<int>(gameLook().rankPictures.size());
    static const ui::Color groups[] = {{0.72f, 0.45f, 0.2f, 1.0f},
                                       {0.75f, 0.77f, 0.8f, 1.0f},
                                       {0.95f, 0.76f, 0.2f, 1.0f},
                                       {0.45f, 0.85f, 0.95f, 1.0f}};
    const float radius = std::min(r.width, r.height) * 0.5f;
    const ImVec2 centre(r.x + r.width * 0.5f, r.y + r.height * 0.5f);
    draw->AddCircleFilled(centre, radius, colour(groups[group]), 32);
    draw->AddCircle(centre, radius * 0.86f, colour({0.1f, 0.1f, 0.12f, 0.6f}), 32, std::max(1.0f, radius * 0.06f));
    drawText(draw, font, r, std::to_string(index + 1), radius * 0.9f, colour({0.08f, 0.08f, 0.1f, 1.0f}),
             ui::TextAlign::Center);
    return true;
}

// Bytes of the form 10xxxxxx continue a UTF-8 character and add no mark, so a two-byte letter
// shows as one star.
std::string shownText(const ui::InputField& field) {
    if (!field.isPassword) return field.text();
    std::string masked;
    for (unsigned char ch : field.text())
        if ((ch & 0xC0) != 0x80) masked += '*';  // one mark per UTF-8 character
    return masked;
}
}  // namespace

void UiPainter::paint(const engine::Engine& engine, ImDrawList* draw, float width, float height) {
    // toWindow() and scale() depend on this, so it comes before any painting.
    scaler_.setWindowSize(width, height);
    std::vector<ui::Canvas*> canvases = engine.findObjectsOfType<ui::Canvas>();
    // Stable, so canvases with equal sortOrder keep the order the engine returned them in.
    std::stable_sort(canvases.begin(), canvases.end(),
                     [](const ui::Canvas* a, const ui::Canvas* b) { return a->sortOrder < b->sortOrder; });
    for (const ui::Canvas* canvas : canvases)
        if (canvas->isActiveAndEnabled()) paintObject(canvas->gameObject(), draw);
    paintOverlays(engine, draw);
}

void UiPainter::paintObject(const engine::GameObject& object, ImDrawList* draw) {
    if (!object.activeSelf()) return;
    if (object.getComponent<ui::RectTransform>()) {
        const ui::Rect r = scaler_.toWindow(ui::screenRectOf(object));
        const float s = scaler_.scale();
        for (const ui::Graphic* g : object.getComponents<ui::Graphic>()) {
            if (!g->enabled()) continue;
            if (const auto* text = dynamic_cast<const ui::Text*>(g))
                drawText(draw, text->fontSize * s > kLargeTextPixels ? titleFont_ : font_, r, text->text,
                         text->fontSize * s, colour(text->color), text->align, text->fromTop);
            else if (const auto* image = dynamic_cast<const ui::Image*>(g);
                     !image || !drawPicture(draw, r, *image, rollOf(object)))
                fillRect(draw, r, colour(g->color), rollOf(object));
        }
        if (const auto* slider = object.getComponent<ui::Slider>(); slider && slider->enabled()) {
            const float t = slider->normalizedValue();
            const ui::Rect track{r.x, r.y + r.height * 0.35f, r.width, r.height * 0.3f};
            fillRect(draw, track, colour(kTrack));
            fillRect(draw, {track.x, track.y, track.width * t, track.height}, colour(kFill));
            const float knob = r.height * 0.5f;
            draw->AddCircleFilled(ImVec2(r.x + r.width * t, r.y + r.height * 0.5f), knob,
                                  colour(ui::colors::white));
        }
        if (const auto* toggle = object.getComponent<ui::Toggle>();
            toggle && toggle->enabled() && toggle->look == ui::Toggle::Look::Frame) {
            if (toggle->isOn())
                draw->AddRect(ImVec2(r.x, r.y), ImVec2(r.x + r.width, r.y + r.height), colour(kFill), 0.0f, 0,
                              std::max(2.0f, 6.0f * scaler_.scale()));
        } else if (toggle && toggle->enabled()) {
            // A check box at the left edge, filled when on.
            const float side = std::min(r.height, r.width) * 0.8f;
            const ui::Rect box{r.x + r.height * 0.1f, r.y + (r.height - side) * 0.5f, side, side};
            fillRect(draw, box, colour(kTrack));
            if (toggle->isOn())
                fillRect(draw, {box.x + side * 0.2f, box.y + side * 0.2f, side * 0.6f, side * 0.6f},
                         colour(kFill));
        }
        if (const auto* dropdown = object.getComponent<ui::Dropdown>();
            dropdown && dropdown->enabled() && !hasTextChild(object))
            drawText(draw, font_, r, dropdown->captionText() + "  v", r.height * 0.5f,
                     colour(ui::colors::white), ui::TextAlign::Center);
        if (const auto* field = object.getComponent<ui::InputField>(); field && field->enabled()) {
            if (object.getComponents<ui::Graphic>().empty()) fillRect(draw, r, colour(kFieldBack));
            if (!hasTextChild(object)) {
                std::string shown = shownText(*field);
                if (field->focused()) shown += "|";
                const ui::Rect inner{r.x + r.height * 0.2f, r.y, r.width - r.height * 0.4f, r.height};
                drawText(draw, font_, inner, shown, r.height * 0.5f, colour(ui::fieldTextColour(object)),
                         ui::TextAlign::Left);
            }
        }
    }
    const bool clip = object.getComponent<ui::RectMask>() && object.getComponent<ui::RectTransform>();
    if (clip) {
        const ui::Rect r = scaler_.toWindow(ui::screenRectOf(object));
        draw->PushClipRect(ImVec2(r.x, r.y), ImVec2(r.x + r.width, r.y + r.height), true);
    }
    for (const engine::GameObject* child : object.children()) paintObject(*child, draw);
    if (clip) draw->PopClipRect();
    // Over the widget and its label: the hover light and the focus frame.
    if (const auto* selectable = object.getComponent<ui::Selectable>();
        selectable && (selectable == hover_ || selectable == focus_) && object.getComponent<ui::RectTransform>()) {
        const ui::Rect r = scaler_.toWindow(ui::screenRectOf(object));
        if (selectable == hover_) fillRect(draw, r, colour(kHoverLight));
        if (selectable == focus_)
            draw->AddRect(ImVec2(r.x, r.y), ImVec2(r.x + r.width, r.y + r.height), colour(kFill), 0.0f, 0,
                          std::max(2.0f, 4.0f * scaler_.scale()));
    }
}

bool UiPainter::drawPicture(ImDrawList* draw, const ui::Rect& r, const ui::Image& image, float rollDegrees) {
    const unsigned texture = pictures_ ? pictures_->texture(image.sprite) : 0;
    if (!texture) return drawRankBadge(draw, font_, r, image.sprite);  // a build without pictures
    // The picture fills the rectangle, turned with it about its centre.
    const float a = rollDegrees * 3.14159265f / 180.0f, c = std::cos(a), s = std::sin(a);
    const engine::vec2 centre = r.center();
    auto corner = [&](float dx, float dy) {
        return ImVec2(centre.x + dx * c + dy * s, centre.y - dx * s + dy * c);
    };
    const float hw = r.width * 0.5f, hh = r.height * 0.5f;
    draw->AddImageQuad(reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(texture)), corner(-hw, -hh),
                       corner(hw, -hh), corner(hw, hh), corner(-hw, hh), ImVec2(0, 0), ImVec2(1, 0),
                       ImVec2(1, 1), ImVec2(0, 1), colour(image.color));
    return true;
}

void UiPainter::paintOverlays(const engine::Engine& engine, ImDrawList* draw) {
    // Open drop-down lists cover everything, like a real pop-up.
    for (const ui::Dropdown* dropdown : engine.findObjectsOfType<ui::Dropdown>()) {
        if (!dropdown->expanded() || !dropdown->isActiveAndEnabled()) continue;
        const ui::Rect base = ui::screenRectOf(dropdown->gameObject());
        for (int i = 0; i < static_cast<int>(dropdown->options().size()); ++i) {
            const ui::Rect row = scaler_.toWindow(ui::dropdownRowRect(base, i));
            fillRect(draw, row, colour(i == dropdown->value() ? kFill : kListBack));
            drawText(draw, font_, row, dropdown->options()[static_cast<std::size_t>(i)], row.height * 0.5f,
                     colour(ui::colors::white), ui::TextAlign::Center);
        }
    }
}

}  // namespace render
