/*
 * Keeps chat members and recent lines in one map of channels: join and add create the channel they
 * name, while leave removes a member but not the lines. The readers return references to stored
 * data or to shared empty containers.
 */
#include "server/rooms/ChatChannels.h"

namespace server {

namespace {
const std::deque<rooms::protocol::ChatLine> kNoLines;
const std::set<rooms::net::PeerId> kNoMembers;
}  // namespace

void ChatChannels::join(const std::string& key, rooms::net::PeerId peer) {
    // The purge runs only when a new key meets a full map, and before the insert, so the channel
    // being created cannot be swept away as empty.
    if (channels_.size() >= kMaxChannels && !channels_.count(key))
        std::erase_if(channels_, [](const auto& kv) { return kv.second.members.empty(); });
    channels_[key].members.insert(peer);
}

void ChatChannels::leave(const std::string& key, rooms::net::PeerId peer) {
    auto it = channels_.find(key);
    if (it == channels_.end()) return;
    it->second.members.erase(peer);
    // An empty channel keeps its history for whoever comes next.
}

void ChatChannels::add(const std::string& key, rooms::protocol::ChatLine line) {
    auto& lines = channels_[key].lines;
    lines.push_back(std::move(line));
    while (lines.size() > historyLines_) lines.pop_front();
}

const std::deque<rooms::protocol::ChatLine>& ChatChannels::history(const std::string& key) const {
    auto it = channels_.find(key);
    return it == channels_.end() ? kNoLines : it->second.lines;
}

const std::set<rooms::net::PeerId>& ChatChannels::members(const std::string& key) const {
    auto it = channels_.find(key);
    return it == channels_.end() ? kNoMembers : it->second.members;
}

}  // namespace server
