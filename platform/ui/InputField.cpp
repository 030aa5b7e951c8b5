#include "platform/ui/InputField.h"

#include "platform/engine/GameObject.h"

namespace ui {

Color fieldBackground(const engine::GameObject& field) {
    const std::vector<Graphic*> graphics = field.getComponents<Graphic>();
    return graphics.empty() ? kFieldBackground : graphics.front()->color;
}

Color fieldTextColour(const engine::GameObject& field) {
    const Color c = fieldBackground(field);
    const float lightness = (0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b) * c.a;
    return lightness >= 0.5f ? kFieldDarkText : colors::white;
}

std::string InputField::limited(std::string value) const {
    if (characterLimit <= 0) return value;
    // Count characters, not bytes: never cut a UTF-8 sequence in half.
    std::size_t count = 0;
    for (std::size_t i = 0; i < value.size(); ++i) {
        auto byte = static_cast<unsigned char>(value[i]);
        if ((byte & 0xC0u) != 0x80u) {
            // With a limit of 2, "aéb" is cut at byte 3, before the b, keeping both bytes of é.
            if (count == static_cast<std::size_t>(characterLimit)) {
                value.resize(i);
                break;
            }
            ++count;
        }
    }
    return value;
}

void InputField::setText(std::string value) {
    value = limited(std::move(value));
    if (value == text_) return;
    text_ = std::move(value);
    onValueChanged.invoke(text_);
}

}  // namespace ui
