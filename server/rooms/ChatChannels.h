// Chat channels of the room service: members and the last lines of each
// channel, keyed by application id and channel name. Lines live in memory;
// a restart starts every channel empty, as players of a live chat expect.
#pragma once

#include "platform/rooms/Protocol.h"
#include "platform/rooms/detail/Transport.h"

#include <deque>
#include <map>
#include <set>
#include <string>

namespace server {

class ChatChannels {
public:
    explicit ChatChannels(std::size_t historyLines) : historyLines_(historyLines) {}

    static std::string key(const std::string& appId, const std::string& channel) { return appId + '\n' + channel; }

    void join(const std::string& key, rooms::net::PeerId peer);
    void leave(const std::string& key, rooms::net::PeerId peer);
    void add(const std::string& key, rooms::protocol::ChatLine line);

    const std::deque<rooms::protocol::ChatLine>& history(const std::string& key) const;
    const std::set<rooms::net::PeerId>& members(const std::string& key) const;

private:
    struct Channel {
        std::set<rooms::net::PeerId> members;
        std::deque<rooms::protocol::ChatLine> lines;
    };
    static constexpr std::size_t kMaxChannels = 10000;  // beyond it, channels nobody is in are forgotten
    std::size_t historyLines_;
    std::map<std::string, Channel> channels_;
};

}  // namespace server
