// Presses as a player does: clicks and taps at pixels of a window of a
// given size, through the same path the desktop window's mouse and fingers
// take (ui::ScreenPointer: the 1920 x 1080 reference screen fitted into the
// window, an open drop-down's rows, the hit test and the dispatcher). A
// control covered by another, hidden or outside the screen is not pressed,
// exactly as in the game; nothing here calls a handler directly.
//
// layoutFaults() lists what a player would see wrong on the screen shown:
// two reachable controls that overlap, a control whose centre another one
// takes, a control partly off the screen, a text of the page under or over
// a control, a label spilling out of its control, an input field without a
// label beside it or whose typed text would not read on it. Texts are measured with
// the width of the game's bold sans (about 0.52 of the size per character,
// lines 1.15 of the size apart), close enough to see a spill or an overlap.
#pragma once

#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Rect.h"
#include "platform/ui/ScreenPointer.h"
#include "platform/ui/Selectable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace playertest {

class PlayerPress {
public:
    explicit PlayerPress(engine::Engine& engine, int width = 1280, int height = 720)
        : engine_(engine), pointer_(engine) {
        setWindow(width, height);
    }

    void setWindow(int width, int height) {
        width_ = width;
        height_ = height;
        pointer_.setWindowSize(static_cast<float>(width), static_cast<float>(height));
    }
    int width() const { return width_; }
    int height() const { return height_; }
    ui::ScreenPointer& pointer() { return pointer_; }

    // Down and up at a window pixel (origin top left). Returns the widget
    // the press reached, nullptr when it reached none.
    ui::Selectable* click(engine::vec2 pixel) {
        const int id = nextTouch_++;
        ui::Selectable* down = pointer_.touch(id, pixel, ui::PointerPhase::Down);
        pointer_.touch(id, pixel, ui::PointerPhase::Up);
        return down;
    }
    ui::Selectable* click(float x, float y) { return click(engine::vec2{x, y}); }

    // A finger put down at `from`, moved to `to` in `steps`, lifted there.
    void drag(engine::vec2 from, engine::vec2 to, int steps = 4) {
        const int id = nextTouch_++;
        pointer_.touch(id, from, ui::PointerPhase::Down);
        for (int i = 1; i <= steps; ++i)
            pointer_.touch(id, from + (to - from) * (static_cast<float>(i) / static_cast<float>(steps)),
                           ui::PointerPhase::Move);
        pointer_.touch(id, to, ui::PointerPhase::Up);
    }

    // Where an object is drawn: the centre of its rectangle in window pixels.
    engine::vec2 pixelOf(const engine::GameObject& o) const {
        return pointer_.scaler().toWindow(ui::screenRectOf(o).center());
    }
    ui::Rect pixelRectOf(const engine::GameObject& o) const {
        return pointer_.scaler().toWindow(ui::screenRectOf(o));
    }

    // Clicks where the shown object at this path is drawn (a button, or a
    // label on one); whatever lies on top there takes the press.
    ui::Selectable* clickOn(const std::string& path) {
        engine::GameObject* o = engine_.find(path);
        if (!o) {
            ADD_FAILURE() << "nothing shown at " << path;
            return nullptr;
        }
        return click(pixelOf(*o));
    }
    // Clicks the middle of a shown text, as a player aims at a word.
    ui::Selectable* clickText(const std::string& text) {
        const ui::Text* found = shownText(engine_, text);
        if (!found) {
            ADD_FAILURE() << "no text \"" << text << "\" on the screen";
            return nullptr;
        }
        return click(pixelOf(found->gameObject()));
    }
    // What a press at this pixel would reach.
    ui::Selectable* hitAt(engine::vec2 pixel) const { return pointer_.hitTest(pixel); }

    // A key bound to an on-screen control: pressed and released at the
    // control's centre. False when no such control is shown.
    bool key(const std::string& control) {
        const int id = nextTouch_++;
        if (!pointer_.pressControl(id, control)) return false;
        pointer_.releaseControl(id);
        return true;
    }

    // The last shown text with exactly this string (the one drawn last).
    static const ui::Text* shownText(const engine::Engine& engine, const std::string& text) {
        const ui::Text* found = nullptr;
        for (const ui::Text* t : engine.findObjectsOfType<ui::Text>())
            if (t->text == text && t->isActiveAndEnabled() && onShownCanvas(t->gameObject())) found = t;
        return found;
    }

    static bool onShownCanvas(const engine::GameObject& o) {
        for (const engine::GameObject* p = &o; p; p = p->parent())
            if (const ui::Canvas* c = p->getComponent<ui::Canvas>()) return c->isActiveAndEnabled();
        return false;
    }

    // Controls a player can see on the screen shown now: active, on a shown
    // canvas, and not hidden under a popup drawn over them; greyed ones are
    // marked `disabled` (they must not lie under or over a pressable one). A control whose centre another
    // control takes is listed too, with `coveredBy` set, and one that a popup too thin to hide it lies over,
    // with `showsThrough`: those are faults of their own.
    struct Control {
        const ui::Selectable* widget;
        std::string path;
        ui::Rect rect;  // reference units
        const ui::Selectable* coveredBy = nullptr;
        const engine::GameObject* showsThrough = nullptr;
        bool disabled = false;  // seen but not pressable now (a greyed button)
    };
    std::vector<Control> reachableControls() const {
        std::vector<Control> out;
        for (const ui::Selectable* s : engine_.findObjectsOfType<ui::Selectable>()) {
            if (!s->isActiveAndEnabled() || !onShownCanvas(s->gameObject())) continue;
            const ui::Rect r = ui::screenRectOf(s->gameObject());
            if (r.width <= 0.0f || r.height <= 0.0f) continue;
            Control c{s, s->gameObject().path(), r};
            c.disabled = !s->interactable;
            const Cover cover = coverAt(s->gameObject(), r.center());
            if (cover.backdrop) {
                if (opaqueEnough(*cover.backdrop)) continue;  // hidden under a popup, as it should be
                c.showsThrough = cover.backdrop;
            } else if (cover.control) {
                c.coveredBy = cover.control;
            }
            out.push_back(c);
        }
        return out;
    }

    // What lies over `under` at a point: nothing, a control of its own
    // layer drawn over it, or the backdrop of a popup (a graphic that is
    // no control's own) drawn over it.
    struct Cover {
        const ui::Selectable* control = nullptr;
        const engine::GameObject* backdrop = nullptr;
    };
    Cover coverAt(const engine::GameObject& under, engine::vec2 point) const {
        const engine::GameObject* top = pointer_.dispatcher().topmostAt(point);
        if (!top || within(top, &under) || within(&under, top) || !drawnAfter(*top, under)) return {};
        Cover cover;
        // Up from the top object to just below the nearest ancestor it
        // shares with `under`: the covering subtree.
        const engine::GameObject* root = top;  // the covering subtree's own root
        for (const engine::GameObject* p = top; p && !within(&under, p); p = p->parent()) {
            root = p;
            if (const auto* sel = p->getComponent<ui::Selectable>(); sel && sel->enabled()) {
                if (!cover.control) cover.control = sel;
                continue;
            }
            const bool blocks = p->anyComponent<ui::Graphic>([](ui::Graphic* g) {
                return g->raycastTarget && g->enabled() && !dynamic_cast<ui::Text*>(g);
            });
            if (blocks && ui::screenRectOf(*p).contains(point)) {
                // The first graphic over it, unless one further up hides it.
                if (!cover.backdrop || opaqueEnough(*p)) cover.backdrop = p;
                if (opaqueEnough(*p)) break;
            }
        }
        // A popup's card is often a sibling of the fields on it, not their
        // parent: an opaque graphic anywhere in the covering subtree hides
        // what lies under it too.
        if (!cover.backdrop && root) cover.backdrop = opaqueGraphicIn(*root, point);
        if (cover.backdrop) cover.control = nullptr;
        return cover;
    }
    static const engine::GameObject* opaqueGraphicIn(const engine::GameObject& o, engine::vec2 point) {
        if (!o.activeInHierarchy()) return nullptr;
        // A control and what it holds are the control, not a popup's card.
        if (const auto* sel = o.getComponent<ui::Selectable>(); sel && sel->enabled()) return nullptr;
        const bool blocks = o.anyComponent<ui::Graphic>([](ui::Graphic* g) {
            return g->enabled() && !dynamic_cast<ui::Text*>(g);
        });
        if (blocks && alphaOf(o) >= 0.99f && ui::screenRectOf(o).contains(point)) return &o;
        for (const engine::GameObject* child : o.children())
            if (const engine::GameObject* found = opaqueGraphicIn(*child, point)) return found;
        return nullptr;
    }

    // A popup hides what is under it when it is opaque, or dims the whole
    // screen (a modal backdrop).
    static ui::Rect intersection(const ui::Rect& a, const ui::Rect& b) {
        const float x = std::max(a.x, b.x), y = std::max(a.y, b.y);
        return {x, y, std::min(a.max().x, b.max().x) - x, std::min(a.max().y, b.max().y) - y};
    }
    // Something opaque lies over the object at this point.
    bool hiddenAt(const engine::GameObject& o, engine::vec2 point) const {
        const Cover cover = coverAt(o, point);
        return cover.backdrop && alphaOf(*cover.backdrop) >= 0.99f;
    }
    static float alphaOf(const engine::GameObject& o) {
        float alpha = 0.0f;
        o.anyComponent<ui::Graphic>([&alpha](ui::Graphic* g) {
            alpha = std::max(alpha, g->color.a);
            return false;
        });
        return alpha;
    }
    static bool opaqueEnough(const engine::GameObject& backdrop) {
        const float alpha = alphaOf(backdrop);
        const ui::Rect r = ui::screenRectOf(backdrop);
        const bool fullScreen =
            r.width >= ui::kReferenceSize.x - 1.0f && r.height >= ui::kReferenceSize.y - 1.0f;
        return alpha >= 0.99f || (fullScreen && alpha >= 0.5f);
    }

    // Every fault of the screen shown, one line each; empty when none.
    std::vector<std::string> layoutFaults() const {
        std::vector<std::string> faults;
        std::map<std::string, std::vector<std::string>> seeThrough;  // by the thin popup
        const std::vector<Control> controls = reachableControls();
        const ui::Rect screen{0.0f, 0.0f, ui::kReferenceSize.x, ui::kReferenceSize.y};
        for (std::size_t i = 0; i < controls.size(); ++i) {
            const Control& a = controls[i];
            if (a.coveredBy) {
                faults.push_back(a.path + " is covered by " + a.coveredBy->gameObject().path());
                continue;
            }
            if (a.showsThrough) {
                seeThrough[a.showsThrough->path()].push_back(a.path);
                continue;
            }
            if (a.rect.x < screen.x - 0.5f || a.rect.y < screen.y - 0.5f ||
                a.rect.max().x > screen.width + 0.5f || a.rect.max().y > screen.height + 0.5f)
                faults.push_back(a.path + " lies partly off the screen");
            for (std::size_t j = i + 1; j < controls.size(); ++j) {
                const Control& b = controls[j];
                if (b.coveredBy || b.showsThrough || (a.disabled && b.disabled) ||
                    related(*a.widget, *b.widget))
                    continue;
                if (a.rect.overlaps(b.rect)) faults.push_back(a.path + " overlaps " + b.path);
            }
        }
        constexpr float kSlack = 4.0f;  // reference units a glyph may reach past its box
        for (const ShownText& t : readableTexts()) {
            const std::string path = t.text->gameObject().path();
            if (t.showsThrough) {
                seeThrough[t.showsThrough->path()].push_back("\"" + t.text->text + "\"");
                continue;
            }
            // A label inside its control must stay inside it; any other
            // text inside its own box, and off every control but its own.
            const ui::Rect box = ui::screenRectOf(t.text->gameObject());
            const ui::Rect own = t.owner ? ui::screenRectOf(t.owner->gameObject()) : ui::Rect{};
            const bool label = t.owner && inside(box, own);
            const ui::Rect limit = label ? own : box;
            if (t.ink.x < limit.x - kSlack || t.ink.y < limit.y - kSlack ||
                t.ink.max().x > limit.max().x + kSlack || t.ink.max().y > limit.max().y + kSlack)
                faults.push_back("\"" + t.text->text + "\" spills out of " +
                                 (label ? t.owner->gameObject().path() : path));
            if (label) continue;
            for (const Control& c : controls)
                if (!c.coveredBy && !c.showsThrough && c.widget != t.owner && t.ink.overlaps(c.rect) &&
                    !within(&c.widget->gameObject(), &t.text->gameObject()))
                    faults.push_back("text \"" + t.text->text + "\" (" + path + ") overlaps " + c.path);
        }
        fieldFaults(controls, faults);
        const std::vector<ShownText> dimmed = dimmedTexts();
        for (const ShownText& t : readableTexts())
            for (const ShownText& d : dimmed)
                if (t.ink.overlaps(d.ink) &&
                    !hiddenAt(d.text->gameObject(), intersection(t.ink, d.ink).center()))
                    faults.push_back("text \"" + t.text->text + "\" lies on \"" + d.text->text +
                                     "\" dimmed under " + d.showsThrough->path());
        for (const auto& [popup, below] : seeThrough)
            faults.push_back(std::to_string(below.size()) + " controls and texts show through " + popup +
                             " (" + below.front() + (below.size() > 1 ? ", " + below[1] : "") + "...)");
        return faults;
    }

    // The box a text's glyphs cover, in reference units: the lines as the
    // painter wraps them, aligned in the text's rectangle.
    static ui::Rect inkOf(const ui::Text& t) {
        const ui::Rect box = ui::screenRectOf(t.gameObject());
        const float charWidth = t.fontSize * kCharWidth;
        float widest = 0.0f;
        int lines = 0;
        std::size_t start = 0;
        while (start <= t.text.size()) {
            const std::size_t end = std::min(t.text.find('\n', start), t.text.size());
            const float w = charWidth * static_cast<float>(utf8Length(t.text.substr(start, end - start)));
            const int wrapped = box.width > 0.0f && w > box.width ? static_cast<int>(w / box.width) + 1 : 1;
            lines += wrapped;
            widest = std::max(widest, wrapped > 1 ? box.width : w);
            start = end + 1;
        }
        const float height = t.fontSize * 1.15f * static_cast<float>(lines);
        float x = box.x;
        if (t.align == ui::TextAlign::Center) x = box.x + (box.width - widest) * 0.5f;
        if (t.align == ui::TextAlign::Right) x = box.x + box.width - widest;
        const float y = t.fromTop ? box.y : box.y + (box.height - height) * 0.5f;
        return {x, y, widest, height};
    }

    // Texts on the screen shown that a player can read (not under a popup).
    // `owner` is the control the text labels, or nullptr for a page's text.
    struct ShownText {
        const ui::Text* text;
        const ui::Selectable* owner;
        ui::Rect ink;
        const engine::GameObject* showsThrough = nullptr;  // a thin popup over it
    };
    std::vector<ShownText> readableTexts() const {
        std::vector<ShownText> out;
        for (const ui::Text* t : engine_.findObjectsOfType<ui::Text>()) {
            if (t->text.empty() || !t->isActiveAndEnabled() || !onShownCanvas(t->gameObject())) continue;
            const ui::Selectable* owner = nullptr;
            for (const engine::GameObject* p = &t->gameObject(); p && !owner; p = p->parent())
                if (const auto* s = p->getComponent<ui::Selectable>(); s && s->enabled()) owner = s;
            const ui::Rect ink = inkOf(*t);
            if (ink.width <= 0.0f) continue;
            // A text under a popup is hidden, or shows through a thin one.
            const Cover cover = coverAt(t->gameObject(), ui::screenRectOf(t->gameObject()).center());
            if (cover.backdrop && opaqueEnough(*cover.backdrop)) continue;
            out.push_back({t, owner, ink, cover.backdrop});
        }
        return out;
    }

    // Texts under a dimming backdrop: not to be read, but still seen, so
    // the popup's own texts must not lie on them.
    std::vector<ShownText> dimmedTexts() const {
        std::vector<ShownText> out;
        for (const ui::Text* t : engine_.findObjectsOfType<ui::Text>()) {
            if (t->text.empty() || !t->isActiveAndEnabled() || !onShownCanvas(t->gameObject())) continue;
            const Cover cover = coverAt(t->gameObject(), ui::screenRectOf(t->gameObject()).center());
            if (!cover.backdrop || !opaqueEnough(*cover.backdrop) || alphaOf(*cover.backdrop) >= 0.99f)
                continue;
            const ui::Rect ink = inkOf(*t);
            if (ink.width > 0.0f) out.push_back({t, nullptr, ink, cover.backdrop});
        }
        return out;
    }

    // Every field a player can type into says what it is for (a text just
    // above it or to its left) and shows the typed letters with contrast.
    void fieldFaults(const std::vector<Control>& controls, std::vector<std::string>& faults) const {
        const std::vector<ShownText> texts = readableTexts();
        for (const Control& c : controls) {
            const auto* field = dynamic_cast<const ui::InputField*>(c.widget);
            if (!field || c.coveredBy || c.showsThrough) continue;
            const ui::Rect f = c.rect;
            bool labelled = false;
            for (const ShownText& t : texts) {
                if (t.owner || t.showsThrough) continue;
                const ui::Rect& ink = t.ink;
                constexpr float kNear = 40.0f;  // a label further off reads as something else's
                const bool above = ink.max().y <= f.y + 2.0f && ink.max().y >= f.y - kNear &&
                                   ink.max().x > f.x && ink.x < f.max().x;
                const bool left = ink.max().x <= f.x + 2.0f && ink.max().x >= f.x - kNear &&
                                  ink.max().y > f.y && ink.y < f.max().y;
                labelled = labelled || above || left;
            }
            if (!labelled) faults.push_back(c.path + " has no label");
            if (contrast(ui::fieldTextColour(field->gameObject()),
                         over(ui::fieldBackground(field->gameObject()))) < 4.5f)
                faults.push_back(c.path + ": typed text does not read on the field");
        }
    }

private:
    static constexpr float kCharWidth = 0.52f;

    // A colour over the dark screens behind (the menu's backdrop).
    static ui::Color over(const ui::Color& c) {
        constexpr ui::Color back{0.05f, 0.07f, 0.11f, 1.0f};
        return {c.r * c.a + back.r * (1 - c.a), c.g * c.a + back.g * (1 - c.a),
                c.b * c.a + back.b * (1 - c.a), 1.0f};
    }
    // The WCAG contrast ratio of two opaque colours (1 to 21).
    static float contrast(const ui::Color& a, const ui::Color& b) {
        auto lum = [](const ui::Color& c) {
            auto ch = [](float v) {
                return v <= 0.03928f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f);
            };
            return 0.2126f * ch(c.r) + 0.7152f * ch(c.g) + 0.0722f * ch(c.b);
        };
        const float la = lum(a), lb = lum(b);
        return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
    }

    // Drawing order (Canvas.h): canvases by sort order, then depth first.
    static std::vector<int> drawKey(const engine::GameObject& o) {
        std::vector<int> key;
        const engine::GameObject* p = &o;
        for (; p->parent(); p = p->parent()) {
            const auto& siblings = p->parent()->children();
            key.insert(key.begin(),
                       static_cast<int>(std::find(siblings.begin(), siblings.end(), p) - siblings.begin()));
        }
        const ui::Canvas* canvas = p->getComponent<ui::Canvas>();
        key.insert(key.begin(), canvas ? canvas->sortOrder : 0);
        return key;
    }
    static bool drawnAfter(const engine::GameObject& a, const engine::GameObject& b) {
        return drawKey(b) < drawKey(a);
    }

    static bool inside(const ui::Rect& inner, const ui::Rect& outer) {
        return inner.x >= outer.x - 0.5f && inner.y >= outer.y - 0.5f &&
               inner.max().x <= outer.max().x + 0.5f && inner.max().y <= outer.max().y + 0.5f;
    }

    static bool topIsControl(const engine::GameObject* top) {
        for (const engine::GameObject* p = top; p; p = p->parent())
            if (const auto* s = p->getComponent<ui::Selectable>(); s && s->enabled()) return true;
        return false;
    }
    static std::size_t utf8Length(const std::string& s) {
        std::size_t n = 0;
        for (unsigned char c : s)
            if ((c & 0xC0) != 0x80) ++n;
        return n;
    }
    static bool within(const engine::GameObject* inner, const engine::GameObject* outer) {
        for (const engine::GameObject* p = inner; p; p = p->parent())
            if (p == outer) return true;
        return false;
    }

    // One inside the other (a list and its rows): not two controls side by side.
    static bool related(const ui::Selectable& a, const ui::Selectable& b) {
        return within(&a.gameObject(), &b.gameObject()) || within(&b.gameObject(), &a.gameObject());
    }

    engine::Engine& engine_;
    ui::ScreenPointer pointer_;
    int width_ = 1280;
    int height_ = 720;
    int nextTouch_ = 5000;
};

}  // namespace playertest
