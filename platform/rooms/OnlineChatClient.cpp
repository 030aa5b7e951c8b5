/*
 * Keeps one chat channel alive over its own connection, driven by poll() once the hook is
 * attached. enable() starts the connection; the Connected event sends Hello, Welcome sets
 * welcomed_ and triggers the join, and history and live lines then fill lines_. Lines typed before
 * Welcome wait in outbox_. peer_ is 0 whenever there is no connection, and a lost one is tried
 * again while chat stays enabled.
 */
#include "platform/rooms/OnlineChatClient.h"

#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/rooms/Protocol.h"
#include "platform/rooms/RoomClient.h"
#include "platform/rooms/detail/Transport.h"

#include <chrono>

namespace rooms {

using namespace protocol;

namespace {
constexpr std::size_t kKeptLines = 100;
constexpr double kRetrySeconds = 5.0;

double steadyNow() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}
}  // namespace

OnlineChatClient::OnlineChatClient(std::string host, int port, std::function<std::string()> nickname)
    : host_(std::move(host)), port_(port), nickname_(std::move(nickname)) {}

OnlineChatClient::~OnlineChatClient() {
    if (net_ && peer_) {
        net_->disconnectNow(peer_, 0);
        net_->flush();
    }
}

void OnlineChatClient::hookIntoEngine() {
    // The callback holds a weak token, so a call that comes after this object is gone does nothing
    // instead of using a dead pointer.
    std::weak_ptr<bool> alive = alive_;
    hook_.attach([this, alive] {
        if (!alive.expired()) poll();
    });
}

void OnlineChatClient::enable(const std::string& channel, const std::string& appId) {
    const bool same = enabled_ && channel == channel_ && appId == appId_;
    enabled_ = true;
    channel_ = channel;
    appId_ = appId;
    hookIntoEngine();
    // Enabling the same channel again keeps its lines; a different channel or application starts
    // with an empty list.
    if (same) return;
    lines_.clear();
    if (!net_) {
        std::string error;
        net::HostLimits limits;
        limits.channels = kChannelCount;
        limits.maxPacketBytes = 64 * 1024;
        net_ = net::clientHost(limits, error);
        if (!net_) {
            engine::log::warn("chat: " + error);
            return;
        }
    }
    if (!peer_) {
        peer_ = net_->connect(host_, port_);
        welcomed_ = false;
    } else if (welcomed_) {
        // While Welcome is still awaited no join is needed here, since that handler joins whatever
        // names are stored by then.
        join();
    }
}

void OnlineChatClient::disable() {
    enabled_ = false;
    open_ = false;
    lines_.clear();
    outbox_.clear();
    if (net_ && peer_) {
        net_->disconnect(peer_, 0);
        net_->flush();
    }
    peer_ = 0;
    welcomed_ = false;
}

void OnlineChatClient::send(const std::string& text) {
    if (!enabled_ || text.empty()) return;
    std::string line = text.substr(0, kMaxChatBytes);
    if (!welcomed_) {
        outbox_.push_back(std::move(line));
        return;
    }
    // Nothing is added to lines_ here; it is filled only from messages the service sends.
    Writer w(Msg::ChatSend, 1);
    w.s(line);
    net_->send(peer_, kChat, w.bytes(), true);
}

void OnlineChatClient::join() {
    Writer w(Msg::ChatJoin, 2);
    w.s(appId_).s(channel_);
    net_->send(peer_, kChat, w.bytes(), true);
}

void OnlineChatClient::poll() {
    if (!net_) return;
    // A retryAt_ of 0 means none is planned. A loss at second 12 is retried by the first poll from
    // second 17 on.
    if (enabled_ && !peer_ && retryAt_ > 0 && steadyNow() >= retryAt_) {
        retryAt_ = 0;
        peer_ = net_->connect(host_, port_);
    }
    net::Event ev;
    for (int n = 0; n < 1000 && net_->service(ev, 0); ++n) {
        // Drops late events of a connection already given up.
        if (ev.peer != peer_ || peer_ == 0) continue;
        if (ev.kind == net::Event::Kind::Connected) {
            std::string nick = nickname_ ? nickname_() : std::string();
            if (nick.size() > kMaxNicknameBytes) nick.resize(kMaxNicknameBytes);
            Writer w(Msg::Hello, 3);
            w.s(kGameVersion).s(nick).i(static_cast<int>(PeerKind::Chat));
            net_->send(peer_, kChat, w.bytes(), true);
        } else if (ev.kind == net::Event::Kind::Disconnected) {
            peer_ = 0;
            welcomed_ = false;
            if (enabled_) retryAt_ = steadyNow() + kRetrySeconds;
        } else if (ev.kind == net::Event::Kind::Received) {
            handle(ev.data);
        }
    }
    net_->flush();
}

void OnlineChatClient::handle(const std::vector<std::uint8_t>& data) {
    try {
        Reader r(data.data(), data.size(), kMaxServerMessageBytes);
        switch (r.type()) {
            case Msg::Welcome:
                // Must be set before the loop: with it false, send() would append to outbox_ while
                // the loop walks it. join() goes first so the lines follow the channel they belong
                // to.
                welcomed_ = true;
                if (enabled_) {
                    join();
                    for (const auto& line : outbox_) send(line);
                    outbox_.clear();
                }
                break;
            case Msg::ChatHistory: {
                const std::string appId = r.s(kMaxNameBytes);
                const std::string channel = r.s(kMaxNameBytes);
                // After a quick channel switch the old channel's history can still arrive; it is
                // skipped.
                if (appId != appId_ || channel != channel_) break;
                lines_.clear();
                for (auto& l : r.chatLines()) lines_.push_back({l.from, l.text});
                break;
            }
            case Msg::ChatMessage: {
                ChatLine l = r.chatLine();
                lines_.push_back({l.from, l.text});
                if (lines_.size() > kKeptLines) lines_.erase(lines_.begin());
                break;
            }
            case Msg::Refused: {
                // Reads past the request type to reach the reason.
                r.i();
                engine::log::warn("chat: refused: " + r.s(kMaxServerMessageBytes));
                break;
            }
            default: break;
        }
    } catch (const ProtocolError& e) {
        engine::log::warn(std::string("chat: dropped a message: ") + e.what());
    }
}

}  // namespace rooms
