// A one-line text entry. characterLimit (0 = none) cuts longer texts, as
// typing would stop at the limit. onValueChanged runs on every change,
// onEndEdit when editing is finished (the renderer or a test calls endEdit).
#pragma once

#include "platform/ui/Graphic.h"
#include "platform/ui/Selectable.h"

#include <string>

namespace ui {

class InputField : public Selectable {
public:
    Event<const std::string&> onValueChanged;
    Event<const std::string&> onEndEdit;

    int characterLimit = 0;
    bool isPassword = false;  // shown masked by the renderer

    const std::string& text() const { return text_; }
    void setText(std::string value);
    void setTextWithoutNotify(std::string value) { text_ = limited(std::move(value)); }

    bool focused() const { return focused_; }
    void click() override {
        if (isInteractable()) focused_ = true;
    }
    void endEdit() {
        focused_ = false;
        onEndEdit.invoke(text_);
    }

private:
    std::string limited(std::string value) const;
    std::string text_;
    bool focused_ = false;
};

// Where typed text is drawn (the renderer and the layout checks agree): on
// the field's own graphic, or on a light default background when it has
// none; the letters are dark on a light field and white on a dark or
// see-through one (the screens behind are dark).
inline constexpr Color kFieldBackground{1.0f, 1.0f, 1.0f, 0.9f};
inline constexpr Color kFieldDarkText{0.05f, 0.05f, 0.05f, 1.0f};
Color fieldBackground(const engine::GameObject& field);
Color fieldTextColour(const engine::GameObject& field);

}  // namespace ui
