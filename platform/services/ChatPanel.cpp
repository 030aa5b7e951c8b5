#include "platform/services/ChatPanel.h"

#include "platform/engine/GameObject.h"
#include "platform/services/Services.h"

namespace services {

void ChatPanel::enable(const std::string& channel, const std::string& appId) { chat().enable(channel, appId); }

void ChatPanel::disable() {
    chat().disable();
    showWindow();
}

void ChatPanel::open() {
    chat().open();
    showWindow();
}

void ChatPanel::close() {
    chat().close();
    showWindow();
}

bool ChatPanel::isOpen() const { return chat().isOpen(); }

void ChatPanel::showWindow() {
    if (engine::GameObject* window = gameObject().findChild("chatWindow")) window->setActive(chat().isOpen());
}

}  // namespace services
