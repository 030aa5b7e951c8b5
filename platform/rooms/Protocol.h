// The room service's wire format, shared by the server and the client.
// Every message is one MessagePack array: [protocol version, message type,
// fields...]. PROTOCOL.md beside this file describes each message for
// people; this header is the one place the numbers live.
//
// Reader throws ProtocolError on anything unexpected (wrong type, too long,
// missing field); the server counts that against the sender and the client
// drops the message. Nothing else in the program sees msgpack.
#pragma once

#include "platform/rooms/RoomTypes.h"

#include <array>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace rooms::protocol {

inline constexpr int kProtocolVersion = 1;

// Sizes the game needs, with room to spare; the server refuses anything larger.
inline constexpr std::size_t kMaxClientMessageBytes = 4096;        // one message from a peer
inline constexpr std::size_t kMaxServerMessageBytes = 1024 * 1024;  // room lists can be long
inline constexpr std::size_t kMaxNameBytes = 64;       // room names, resources, versions
inline constexpr std::size_t kMaxNicknameBytes = 32;
inline constexpr std::size_t kMaxKeyBytes = 32;        // property keys, call names
inline constexpr std::size_t kMaxValueBytes = 512;     // property values, string parameters
inline constexpr std::size_t kMaxProperties = 16;
inline constexpr std::size_t kMaxArgs = 16;
inline constexpr std::size_t kMaxArrayItems = 128;     // string-array parameters
inline constexpr std::size_t kMaxChatBytes = 256;
inline constexpr std::size_t kMaxCastTargets = 256;   // object numbers in one Cast

// ENet channels.
enum Channel : std::uint8_t { kControl = 0, kMotion = 1, kChat = 2, kChannelCount = 3 };

enum class Msg : int {
    // peer -> server
    Hello = 1,          // version, nickname, kind (0 rooms, 1 chat)
    JoinOrCreate = 2,   // name, options, password
    Create = 3,         // name, options, password
    Join = 4,           // name, password
    Leave = 5,          //
    SetProperties = 6,  // properties
    SetNickname = 7,    // nickname
    Instantiate = 8,    // viewId, resource, position, rotation
    Destroy = 9,        // viewId
    Rpc = 10,           // viewId, name, target, args
    Transform = 11,     // viewId, position, rotation
    TimeRequest = 12,   // client clock
    ChatJoin = 13,      // app id, channel
    ChatSend = 14,      // text
    ChatLeave = 15,     //
    Cast = 16,          // name, [target viewId...], args: one call to the owners of many objects
    CheckPassword = 17, // room name, password

    // server -> peer
    Welcome = 50,           // actor, server time
    Refused = 51,           // request type, reason
    RoomList = 52,          // [room info...]
    Joined = 53,            // room info (all properties), created, [player...], [object...]
    Left = 54,              //
    PropertiesChanged = 55, // changed properties
    PlayerEntered = 56,     // actor, nickname
    PlayerLeft = 57,        // actor
    NicknameChanged = 58,   // actor, nickname
    ObjectCreated = 59,     // viewId, owner, resource, position, rotation
    ObjectDestroyed = 60,   // viewId
    RpcCall = 61,           // viewId, name, sender, args
    TransformUpdate = 62,   // [[viewId, position, rotation]...]: a room's moves of one server round
    TimeAnswer = 63,        // client clock echoed, server time
    ChatHistory = 64,       // app id, channel, [message...]
    ChatMessage = 65,       // message
    RoomListChanges = 66,   // [changed or new room info...], [gone room name...]
    PasswordChecked = 67,   // room name, accepted, reason
    Redirect = 68,          // host, port, room name: the room is on that server
};

enum class PeerKind : int { Rooms = 0, Chat = 1 };

// Targets on the wire; RpcTarget::Owner is "the owner of the addressed object".
inline int targetCode(RpcTarget t) { return static_cast<int>(t); }

struct ObjectState {
    int viewId = 0;
    int owner = 0;
    std::string resource;
    std::array<float, 3> position{};
    std::array<float, 4> rotation{1, 0, 0, 0};  // w, x, y, z
};

struct Motion {
    int viewId = 0;
    std::array<float, 3> position{};
    std::array<float, 4> rotation{1, 0, 0, 0};
};

struct ChatLine {
    std::string from;
    std::string text;
    double time = 0.0;  // server time, seconds
};

class ProtocolError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Builds one message.
class Writer {
public:
    explicit Writer(Msg type, std::size_t fields);
    ~Writer();
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    Writer& i(std::int64_t v);
    Writer& f(float v);
    Writer& d(double v);
    Writer& b(bool v);
    Writer& s(const std::string& v);
    Writer& array(std::size_t n);  // the next n items form one array
    Writer& map(std::size_t n);    // the next 2n items form one map
    Writer& properties(const Properties& p);
    Writer& strings(const std::vector<std::string>& v);
    Writer& args(const RpcArgs& a);
    Writer& vec(const std::array<float, 3>& v);
    Writer& rot(const std::array<float, 4>& v);
    Writer& roomInfo(const RoomInfo& r);
    Writer& object(const ObjectState& o);
    Writer& chatLine(const ChatLine& c);
    Writer& options(const RoomOptions& o);
    Writer& player(const Player& p);
    Writer& motion(const Motion& m);

    const std::vector<std::uint8_t>& bytes();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Reads one message; construction checks the envelope.
class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size, std::size_t maxBytes);
    ~Reader();
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    Msg type() const { return type_; }
    std::size_t fieldsLeft() const;

    std::int64_t i();
    int i32();
    float f();
    double d();
    bool b();
    std::string s(std::size_t maxBytes);
    Properties properties();
    std::vector<std::string> strings();
    RpcArgs args();
    std::array<float, 3> vec();
    std::array<float, 4> rot();
    RoomInfo roomInfo();
    ObjectState object();
    ChatLine chatLine();
    RoomOptions options();
    std::vector<RoomInfo> roomInfos();
    std::vector<Player> players();
    std::vector<ObjectState> objects();
    std::vector<ChatLine> chatLines();
    std::vector<Motion> motions();
    std::vector<int> viewIds(std::size_t maxItems);
    std::vector<std::string> names(std::size_t maxItems, std::size_t maxBytes);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    Msg type_ = Msg::Hello;
};

}  // namespace rooms::protocol
