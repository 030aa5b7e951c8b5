/*
 * Connects a scene's chat window to a chat client. Calls from scene code go to the client first,
 * and the window's visibility is then set from the client's own open state, so a refused open()
 * leaves it hidden. While the chat is open, update() redraws the text when the number of lines
 * differs from the last one drawn.
 */
#include "platform/services/ChatPanel.h"

#include "platform/engine/GameObject.h"
#include "platform/services/Services.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/InputField.h"

namespace services {

ChatClient& ChatPanel::client() const { return own_ ? *own_ : chat(); }

// Call this before enable(): a channel enabled earlier stays with the shared client, and later
// calls no longer reach it.
void ChatPanel::useOwnClient() {
    if (!own_) own_ = makeChatClient();
}

void ChatPanel::enable(const std::string& channel, const std::string& appId) {
    client().enable(channel, appId);
    // No real line count equals this value, so the next update() while open redraws even if the
    // new channel has as many lines as the old one.
    shownLines_ = static_cast<std::size_t>(-1);
}

void ChatPanel::disable() {
    client().disable();
    showWindow();
}

void ChatPanel::open() {
    client().open();
    showWindow();
}

void ChatPanel::close() {
    client().close();
    showWindow();
}

bool ChatPanel::isOpen() const { return client().isOpen(); }

void ChatPanel::start() {
    showWindow();
    // The listener is added only while its stored id is 0, so a repeated start() does not send
    // each line twice.
    if (engine::GameObject* input = gameObject().findChild("chatWindow/chatInput"))
        if (auto* field = input->getComponent<ui::InputField>(); field && inputListener_ == 0)
            inputListener_ = field->onEndEdit.addListener([this, field](const std::string& text) {
                if (text.empty()) return;
                client().send(text);
                field->setTextWithoutNotify("");
            });
}

void ChatPanel::update() {
    if (!client().isOpen()) return;
    engine::GameObject* out = gameObject().findChild("chatWindow/chatText");
    auto* text = out ? out->getComponent<ui::Text>() : nullptr;
    if (!text) return;
    const auto lines = client().lines();
    if (lines.size() == shownLines_) return;
    shownLines_ = lines.size();
    std::string shown;
    // With 15 lines this starts at index 3 and shows the last 12; the size test keeps the unsigned
    // subtraction from wrapping on shorter lists.
    const std::size_t from = lines.size() > kShownLines ? lines.size() - kShownLines : 0;
    for (std::size_t i = from; i < lines.size(); ++i) {
        if (!shown.empty()) shown += '\n';
        shown += lines[i].from + ": " + lines[i].text;
    }
    text->text = shown;
}

void ChatPanel::showWindow() {
    if (engine::GameObject* window = gameObject().findChild("chatWindow")) window->setActive(client().isOpen());
}

}  // namespace services
