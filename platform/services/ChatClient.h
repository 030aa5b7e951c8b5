// The text chat client shown inside map scenes: enable it on a channel with
// an application id, open and close its panel, disable it. The local
// stand-in keeps the state and writes log lines; the chat work replaces it
// through services::setChatClient().
#pragma once

#include <string>

namespace services {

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
};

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
