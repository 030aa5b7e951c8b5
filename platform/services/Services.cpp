/*
 * Holds the current implementation of each replaceable service in a slot and hands out references
 * to it. The slots, chat factory, display settings and queue are function-local statics built on
 * first use, so other static initializers can call these accessors in any order. A reference lasts
 * only as long as the object behind it, so fetch it again after a setter has run.
 */
#include "platform/services/Services.h"

#include "platform/services/OnlineGameServices.h"

namespace services {
namespace {

template <class T, class Local>
struct Slot {
    std::unique_ptr<T> current = std::make_unique<Local>();
    // Swaps the new object in and passes ownership of the old one to the caller; dropping the
    // result destroys it. Null becomes a fresh Local first, so current is never empty.
    std::unique_ptr<T> replace(std::unique_ptr<T> next) {
        if (!next) next = std::make_unique<Local>();
        std::swap(current, next);
        return next;
    }
};

Slot<GameServices, OnlineGameServices>& gameSlot() {
    static Slot<GameServices, OnlineGameServices> s;
    return s;
}
Slot<ChatClient, LocalChatClient>& chatSlot() {
    static Slot<ChatClient, LocalChatClient> s;
    return s;
}
Slot<Vibration, LogVibration>& vibrationSlot() {
    static Slot<Vibration, LogVibration> s;
    return s;
}
Slot<Audio, LogAudio>& audioSlot() {
    static Slot<Audio, LogAudio> s;
    return s;
}
Slot<Browser, LogBrowser>& browserSlot() {
    static Slot<Browser, LogBrowser> s;
    return s;
}

}  // namespace

GameServices& gameServices() { return *gameSlot().current; }
ChatClient& chat() { return *chatSlot().current; }

namespace {
std::function<std::unique_ptr<ChatClient>()>& chatFactory() {
    static std::function<std::unique_ptr<ChatClient>()> f;
    return f;
}
}  // namespace

// Makes a separate client owned by the caller, without touching the chat slot itself. An unset or
// empty factory tests false and gives the local client.
std::unique_ptr<ChatClient> makeChatClient() {
    if (auto& f = chatFactory()) return f();
    return std::make_unique<LocalChatClient>();
}
void setChatClientFactory(std::function<std::unique_ptr<ChatClient>()> factory) { chatFactory() = std::move(factory); }
Vibration& vibration() { return *vibrationSlot().current; }
Audio& audio() { return *audioSlot().current; }
Browser& browser() { return *browserSlot().current; }
DisplaySettings& display() {
    static DisplaySettings settings;
    return settings;
}

std::unique_ptr<GameServices> setGameServices(std::unique_ptr<GameServices> s) { return gameSlot().replace(std::move(s)); }
std::unique_ptr<ChatClient> setChatClient(std::unique_ptr<ChatClient> c) { return chatSlot().replace(std::move(c)); }
std::unique_ptr<Vibration> setVibration(std::unique_ptr<Vibration> v) { return vibrationSlot().replace(std::move(v)); }
std::unique_ptr<Audio> setAudio(std::unique_ptr<Audio> a) { return audioSlot().replace(std::move(a)); }
std::unique_ptr<Browser> setBrowser(std::unique_ptr<Browser> b) { return browserSlot().replace(std::move(b)); }

MainThreadQueue& mainThread() {
    static MainThreadQueue queue;
    return queue;
}

}  // namespace services
