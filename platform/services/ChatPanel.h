// The chat window of a scene, on the object "CanvasChat". Scene code binds
// this component and calls it; it forwards to the process-wide chat client
// and shows its child "chatWindow" (when there is one) while the chat is open.
#pragma once

#include "platform/engine/Component.h"

#include <string>

namespace services {

class ChatPanel : public engine::Component {
public:
    void enable(const std::string& channel, const std::string& appId);
    void disable();
    void open();
    void close();
    bool isOpen() const;

    void start() override { showWindow(); }

private:
    void showWindow();
};

}  // namespace services
