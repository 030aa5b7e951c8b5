#include "frontend/screens/MenuWidgets.h"

#include "platform/engine/Engine.h"
#include "platform/ui/Button.h"

namespace scenes::menu {

engine::GameObject& button(engine::Engine& e, const std::string& name, engine::GameObject& parent, const Placement& at,
                           const std::string& text, std::function<void()> onClick, ui::Color color) {
    engine::GameObject& o = ui::makeButton(e, name, parent, at, text);
    o.getComponent<ui::Image>()->color = color;
    if (ui::Text* t = o.findChild("Text")->getComponent<ui::Text>()) t->fontSize = std::min(at.size.y * 0.42f, 40.0f);
    if (onClick) o.getComponent<ui::Button>()->onClick.addListener(std::move(onClick));
    return o;
}

ui::Toggle& toggle(engine::Engine& e, const std::string& name, engine::GameObject& parent, const Placement& at,
                   const std::string& text, std::function<void()> onChange) {
    engine::GameObject& o = ui::makeRect(e, name, parent, at);
    o.addComponent<ui::Image>().color = ui::Color{0.12f, 0.15f, 0.22f, 0.9f};
    auto& t = o.addComponent<ui::Toggle>();
    const float box = at.size.y;
    ui::Text& caption = label(e, "Label", o, Placement::fill(), text, std::min(at.size.y * 0.45f, 34.0f));
    caption.gameObject().getComponent<ui::RectTransform>()->stretch(box * 1.05f, 0.0f, 8.0f, 0.0f);
    if (onChange) t.onValueChanged.addListener([run = std::move(onChange)](bool) { run(); });
    return t;
}

ui::Text& label(engine::Engine& e, const std::string& name, engine::GameObject& parent, const Placement& at,
                const std::string& text, float fontSize, ui::TextAlign align) {
    engine::GameObject& o = ui::makeText(e, name, parent, at, text, fontSize);
    auto* t = o.getComponent<ui::Text>();
    t->align = align;
    return *t;
}

engine::GameObject& page(engine::Engine& e, const std::string& name, engine::GameObject& parent, const std::string& title,
                         std::function<void()> onBack) {
    engine::GameObject& p = ui::makePanel(e, name, parent, Placement::fill(), kBackdrop);
    label(e, "title", p, Placement::at(kTop, {0, 30}, {1200, 90}), title, 64.0f, ui::TextAlign::Center);
    button(e, "backButton", p, Placement::at(kTopLeft, {30, 30}, {220, 90}), "Back", std::move(onBack));
    p.setActive(false);
    return p;
}

}  // namespace scenes::menu
