// The chat window of a scene, on the object "CanvasChat". Scene code binds
// this component and calls it; it forwards to the process-wide chat client
// (or to one of its own, see useOwnClient) and shows its child "chatWindow"
// (when there is one) while the chat is open. Inside the window, a text
// "chatWindow/chatText" shows the channel's recent lines and an input
// "chatWindow/chatInput" sends what the player types when editing ends.
#pragma once

#include "platform/engine/Component.h"
#include "platform/services/ChatClient.h"

#include <memory>
#include <string>

namespace services {

class ChatPanel : public engine::Component {
public:
    static constexpr std::size_t kShownLines = 12;

    void enable(const std::string& channel, const std::string& appId);
    void disable();
    void open();
    void close();
    bool isOpen() const;
    // A client of this panel's own (services::makeChatClient), for panels
    // that each watch their own channel, as the chat monitor's copies do.
    void useOwnClient();
    ChatClient& client() const;

    void start() override;
    void update() override;

private:
    void showWindow();
    std::unique_ptr<ChatClient> own_;
    std::size_t shownLines_ = static_cast<std::size_t>(-1);
    int inputListener_ = 0;
};

}  // namespace services
