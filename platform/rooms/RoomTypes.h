// Plain data of the room service: room options and properties, room and
// player descriptions, and remote-call parameters.
#pragma once

#include <map>
#include <string>
#include <variant>
#include <vector>

namespace rooms {

// Custom room properties; the game's ("map", "val") are all texts.
using Properties = std::map<std::string, std::string>;

struct RoomOptions {
    bool isOpen = true;
    bool isVisible = true;
    int maxPlayers = 0;  // 0: no limit
    Properties customProperties;
    std::vector<std::string> propertiesListedInLobby;
    // Needed to join the room; the server keeps only a hash. Empty: open.
    std::string password;
};

struct RoomInfo {
    std::string name;
    int playerCount = 0;
    int maxPlayers = 0;
    bool isOpen = true;
    bool isVisible = true;
    Properties customProperties;  // in the room list: only the lobby-listed keys
    bool hasPassword = false;
};

struct Player {
    int actorNumber = 0;
    std::string nickname;
    bool isLocal = false;
};

enum class RpcTarget { Owner, All, Others };

using RpcValue = std::variant<int, float, std::string, std::vector<std::string>>;

// The parameters of one remote call. Senders are peers, so handlers read
// them through these accessors, which give the default for a missing
// parameter or one of another type instead of trusting the sender.
class RpcArgs {
public:
    RpcArgs() = default;
    RpcArgs(std::initializer_list<RpcValue> values) : values_(values) {}
    explicit RpcArgs(std::vector<RpcValue> values) : values_(std::move(values)) {}

    std::size_t size() const { return values_.size(); }
    const std::vector<RpcValue>& values() const { return values_; }

    int intAt(std::size_t i, int fallback = 0) const { return get<int>(i, fallback); }
    float floatAt(std::size_t i, float fallback = 0.0f) const { return get<float>(i, fallback); }
    std::string stringAt(std::size_t i, const std::string& fallback = {}) const { return get<std::string>(i, fallback); }
    std::vector<std::string> stringsAt(std::size_t i) const { return get<std::vector<std::string>>(i, {}); }
    template <class T>
    bool is(std::size_t i) const {
        return i < values_.size() && std::holds_alternative<T>(values_[i]);
    }

private:
    template <class T>
    T get(std::size_t i, T fallback) const {
        if (i >= values_.size()) return fallback;
        if (const T* v = std::get_if<T>(&values_[i])) return *v;
        return fallback;
    }
    std::vector<RpcValue> values_;
};

struct RpcCall {
    std::string name;
    RpcArgs args;
    int senderActor = 0;
};

}  // namespace rooms
