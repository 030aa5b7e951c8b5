#include "frontend/ChatMonitorPage.h"

#include "frontend/menuManager.h"
#include "platform/engine/GameObject.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Rect.h"
#include "platform/ui/Slider.h"

// The copies are built as the in-map chat window is; here each fills the
// page's area instead.
void ChatMonitorPage::onEnable() {
    menuManager* m = menu.get();
    if (!m) return;
    m->enableChatBot();
    for (const engine::ObjectRef& copy : m->chatbotctas) {
        engine::GameObject* window = copy ? copy->findChild("chatWindow") : nullptr;
        if (auto* rt = window ? window->getComponent<ui::RectTransform>() : nullptr) rt->stretch();
        if (engine::GameObject* input = copy ? copy->findChild("chatWindow/chatInput") : nullptr)
            if (auto* rt = input->getComponent<ui::RectTransform>())
                rt->place({0.5f, 0.0f}, {0.0f, 20.0f}, {1640.0f, 70.0f}, {0.5f, 0.0f});
        if (engine::GameObject* lines = copy ? copy->findChild("chatWindow/chatText") : nullptr) {
            if (auto* rt = lines->getComponent<ui::RectTransform>()) rt->stretch(20.0f, 110.0f, 20.0f, 20.0f);
            if (auto* t = lines->getComponent<ui::Text>()) t->fromTop = true;
        }
    }
}

void ChatMonitorPage::update() {
    if (menuManager* m = menu.get())
        if (ui::Slider* s = slider.get()) m->activateBotChat(*s);
}
