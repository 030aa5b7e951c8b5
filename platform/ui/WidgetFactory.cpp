/*
 * Builds widgets in layers: makeRect() creates and places the object, and the panel, text, button
 * and slider builders add their components to it. Buttons and sliders also get a text child. Each
 * builder returns the outer object, ready to be the parent of the next call, so a screen grows
 * downwards from makeCanvas().
 */
#include "platform/ui/WidgetFactory.h"

#include "platform/engine/Engine.h"

namespace ui {

engine::GameObject& makeCanvas(engine::Engine& e, const std::string& name, int sortOrder) {
    engine::GameObject& o = e.createObject(name);
    o.addComponent<Canvas>().sortOrder = sortOrder;
    return o;
}

engine::GameObject& makeRect(engine::Engine& e, const std::string& name, engine::GameObject& parent, const Placement& at) {
    engine::GameObject& o = e.createObject(name, &parent);
    auto& rt = o.addComponent<RectTransform>();
    // A stretched placement uses only the margin, a fixed one only anchor, offset and size. The
    // anchor is also the pivot, so {1, 1} with no offset puts the box's bottom-right corner on the
    // parent's.
    if (at.stretch)
        rt.stretch(at.margin, at.margin, at.margin, at.margin);
    else
        rt.place(at.anchor, at.offset, at.size);
    return o;
}

engine::GameObject& makePanel(engine::Engine& e, const std::string& name, engine::GameObject& parent, const Placement& at,
                              Color color) {
    engine::GameObject& o = makeRect(e, name, parent, at);
    o.addComponent<Panel>().color = color;
    return o;
}

engine::GameObject& makeText(engine::Engine& e, const std::string& name, engine::GameObject& parent, const Placement& at,
                             const std::string& text, float fontSize) {
    engine::GameObject& o = makeRect(e, name, parent, at);
    auto& t = o.addComponent<Text>();
    t.text = text;
    t.fontSize = fontSize;
    return o;
}

engine::GameObject& makeButton(engine::Engine& e, const std::string& name, engine::GameObject& parent, const Placement& at,
                               const std::string& label) {
    engine::GameObject& o = makeRect(e, name, parent, at);
    o.addComponent<Image>().color = Color{0.15f, 0.15f, 0.2f, 0.8f};
    o.addComponent<Button>();
    // The font size follows the given height: a button 100 high gets a label of size 40.
    makeText(e, "Text", o, Placement::fill(), label, at.size.y * 0.4f);
    return o;
}

engine::GameObject& makeSlider(engine::Engine& e, const std::string& name, engine::GameObject& parent, const Placement& at,
                               float minValue, float maxValue, float value, const std::string& label) {
    engine::GameObject& o = makeRect(e, name, parent, at);
    o.addComponent<Image>().color = Color{0.3f, 0.3f, 0.3f, 0.8f};
    auto& s = o.addComponent<Slider>();
    // The range must come first, because the value is clamped to it: under the default range of 0
    // to 1, a value of 50 would be stored as 1.
    s.setRange(minValue, maxValue);
    s.setValueWithoutNotify(value);
    // The pivot is the label's top edge, so the label starts 30 units above the slider and, being
    // 40 high, reaches 10 units into it.
    makeText(e, "Label", o, Placement::at({0.5f, 0.0f}, {0.0f, -30.0f}, {at.size.x, 40.0f}), label, 28.0f);
    return o;
}

}  // namespace ui
