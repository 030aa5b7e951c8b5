// The chat client on the room service's chat channels (a connection of its
// own, so the chat outlives room changes). enable() joins the channel of an
// application id, receives its history and then its live lines; send()
// posts a line under the player's nickname. Network work runs in frame
// step 1, like the room client's.
#pragma once

#include "platform/engine/PollHook.h"
#include "platform/services/ChatClient.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {
class Engine;
}
namespace rooms {

namespace net {
class Host;
}

class OnlineChatClient : public services::ChatClient {
public:
    OnlineChatClient(std::string host, int port, std::function<std::string()> nickname);
    ~OnlineChatClient() override;

    void enable(const std::string& channel, const std::string& appId) override;
    void disable() override;
    void open() override { open_ = true; }
    void close() override { open_ = false; }
    bool isOpen() const override { return open_; }
    bool isEnabled() const override { return enabled_; }
    std::string channel() const override { return enabled_ ? channel_ : std::string(); }
    std::vector<services::ChatLine> lines() const override { return lines_; }
    void send(const std::string& text) override;

    void poll();

private:
    void hookIntoEngine();
    void join();
    void handle(const std::vector<std::uint8_t>& data);

    std::string host_;
    int port_;
    std::function<std::string()> nickname_;
    std::unique_ptr<net::Host> net_;
    std::uint32_t peer_ = 0;
    bool welcomed_ = false;
    bool enabled_ = false;
    bool open_ = false;
    std::string channel_, appId_;
    std::vector<services::ChatLine> lines_;
    std::vector<std::string> outbox_;  // typed before the connection was up
    double retryAt_ = 0.0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    engine::PollHook hook_;
};

}  // namespace rooms
