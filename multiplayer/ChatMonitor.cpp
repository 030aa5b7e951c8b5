#include "multiplayer/ChatMonitor.h"

#include "platform/engine/Engine.h"
#include "platform/services/ChatPanel.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Slider.h"
#include "platform/ui/WidgetFactory.h"

#include <cmath>

namespace multiplayer {

namespace {
constexpr char kMonitorResource[] = "chat_monitor_window";
}

namespace {

// The window's parts under `root`: the panel shown while open, the lines
// and the input.
void buildChatWindow(engine::Engine& e, engine::GameObject& root) {
    // This must stay the root's first child: activateBotChat switches children()[0] of each copy.
    engine::GameObject& window = ui::makePanel(e, "chatWindow", root, ui::Placement::at({0.2f, 0.5f}, {}, {700, 800}));
    auto& text = ui::makeText(e, "chatText", window, ui::Placement::at({0.5f, 0.55f}, {}, {660, 680}), "", 28.0f);
    text.getComponent<ui::Text>()->align = ui::TextAlign::Left;
    auto& input = ui::makePanel(e, "chatInput", window, ui::Placement::at({0.5f, 0.06f}, {}, {660, 70}));
    input.addComponent<ui::InputField>().characterLimit = 256;
    // Only the window is hidden; the root that carries the ChatPanel stays active.
    window.setActive(false);
    root.addComponent<services::ChatPanel>();
}

}  // namespace

engine::GameObject& makeChatWindow(engine::Engine& e, const std::string& name, engine::GameObject* parent) {
    // With a parent the root fills the parent's area; without one it is a plain object created by
    // the engine.
    engine::GameObject& root = parent ? ui::makeRect(e, name, *parent, ui::Placement::fill()) : e.createObject(name);
    buildChatWindow(e, root);
    return root;
}

std::vector<engine::ObjectRef> enableChatBot(engine::Engine& e, const engine::Transform& at,
                                             const std::vector<std::string>& map_names,
                                             const std::vector<std::string>& map_chatids,
                                             engine::GameObject* parent) {
    // The engine copies resources, not objects: each copy is built as the
    // menu's chat window is.
    if (!e.hasResource(kMonitorResource))
        e.registerResource(kMonitorResource, [&e](engine::GameObject& root) { buildChatWindow(e, root); });
    std::vector<engine::ObjectRef> copies;
    const std::size_t n = std::min(map_names.size(), map_chatids.size());
    for (std::size_t k = 0; k < n; ++k) {
        engine::GameObject* copy = e.instantiate(kMonitorResource, at.position(), at.rotation());
        if (!copy) break;
        if (parent) copy->setParent(parent, false);
        auto* panel = copy->getComponent<services::ChatPanel>();
        panel->useOwnClient();
        panel->enable(map_names[k], map_chatids[k]);
        panel->open();
        copies.emplace_back(copy);
    }
    return copies;
}

void activateBotChat(ui::Slider& slider, const std::vector<engine::ObjectRef>& chatbotctas,
                     const std::vector<std::string>& map_names) {
    const float v = slider.value();
    const int truncated = static_cast<int>(v);
    const int rounded = static_cast<int>(std::lround(v));
    for (engine::GameObject* c : slider.gameObject().children())
        if (auto* t = c->getComponent<ui::Text>()) {
            if (truncated >= 0 && truncated < static_cast<int>(map_names.size())) t->text = map_names[static_cast<std::size_t>(truncated)];
            // Only the first child with a Text serves as the label; the loop ends there even when
            // the index is out of range and the text stays as it was.
            break;
        }
    // Every other window is switched off in the same pass, so at most one shows. Null references
    // and copies without children are passed over.
    for (std::size_t k = 0; k < chatbotctas.size(); ++k)
        if (engine::GameObject* copy = chatbotctas[k].get(); copy && !copy->children().empty())
            copy->children()[0]->setActive(static_cast<int>(k) == rounded);
}

}  // namespace multiplayer
