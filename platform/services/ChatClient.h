// The text chat client shown inside map scenes and in the menu's chat
// monitor: enable it on a channel with an application id, open and close
// its panel, disable it; while enabled it holds the channel's recent lines
// and sends the player's. The local stand-in keeps the state and writes log
// lines; the online client (rooms::OnlineChatClient, on the room service)
// replaces it through services::setChatClient() and makeChatClient().
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace services {

struct ChatLine {
    std::string from;
    std::string text;
};

class ChatClient {
public:
    virtual ~ChatClient() = default;
    virtual void enable(const std::string& channel, const std::string& appId) = 0;
    virtual void disable() = 0;
    virtual void open() = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    virtual bool isEnabled() const = 0;
    virtual std::string channel() const = 0;  // empty while disabled
    // The channel's recent lines, oldest first (the history, then live ones).
    virtual std::vector<ChatLine> lines() const { return {}; }
    virtual void send(const std::string& text) { (void)text; }
};

// Chat clients of their own, for panels that watch a channel each (the
// menu's chat monitor). The default makes local stand-ins.
std::unique_ptr<ChatClient> makeChatClient();
void setChatClientFactory(std::function<std::unique_ptr<ChatClient>()> factory);

class LocalChatClient : public ChatClient {
public:
    void enable(const std::string& channel, const std::string& appId) override;
    void disable() override;
    void open() override;
    void close() override;
    bool isOpen() const override { return open_; }
    bool isEnabled() const override { return enabled_; }
    std::string channel() const override { return enabled_ ? channel_ : std::string(); }

private:
    bool enabled_ = false;
    bool open_ = false;
    std::string channel_;
};

}  // namespace services
