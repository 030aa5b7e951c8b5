// The headless stand-ins of the chat client and the device.
#include "platform/engine/Log.h"
#include "platform/services/Services.h"

namespace services {

void LocalChatClient::enable(const std::string& channel, const std::string& appId) {
    enabled_ = true;
    channel_ = channel;
    // The application id is a setting, not a secret, but it has no place in logs either.
    engine::log::info("chat: enabled on channel \"" + channel + "\"" + (appId.empty() ? " (no application id)" : ""));
}

void LocalChatClient::disable() {
    if (enabled_) engine::log::info("chat: disabled");
    enabled_ = false;
    open_ = false;
    channel_.clear();
}

void LocalChatClient::open() {
    if (!enabled_) return;  // nothing to show before a channel is chosen
    open_ = true;
}

void LocalChatClient::close() { open_ = false; }

void LogVibration::vibrate() {
    ++count;
    engine::log::info("device: vibrate (no vibration here)");
}

void LogAudio::play(const std::string& clip, const std::string& source) {
    played.push_back({clip, source});
    engine::log::debug("audio: play \"" + clip + "\" on \"" + source + "\"");
}

bool isWebAddress(const std::string& url) {
    bool scheme = url.rfind("https://", 0) == 0 || url.rfind("http://", 0) == 0;
    if (!scheme || url.size() > 2048) return false;
    for (unsigned char ch : url)
        if (ch <= 0x20 || ch == 0x7F || ch == '"' || ch == '\\' || ch == '<' || ch == '>') return false;
    return url.find("://", 0) != std::string::npos && url.size() > url.find("://") + 3;
}

bool LogBrowser::openUrl(const std::string& url) {
    if (!isWebAddress(url)) {
        engine::log::warn("browser: refused to open a non-web address");
        return false;
    }
    opened.push_back(url);
    engine::log::info("browser: open " + url);
    return true;
}

}  // namespace services
