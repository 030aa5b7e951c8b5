#include "platform/rooms/Protocol.h"

#include <msgpack.hpp>

#include <algorithm>
#include <cmath>

namespace rooms::protocol {

// --- Writer ------------------------------------------------------------------

struct Writer::Impl {
    // Declared before pk because the packer keeps a reference to it and must not outlive it.
    msgpack::sbuffer buffer;
    msgpack::packer<msgpack::sbuffer> pk{buffer};
    std::vector<std::uint8_t> out;
};

// The caller has to write exactly as many top-level values as it announces, and nothing here
// checks that. With fields = 2 the header says 4 values: a third field would end up outside the
// array and Reader reports trailing bytes, while a single field makes the unpacking run out of
// data. A nested list or map counts as one field, whatever its length.
Writer::Writer(Msg type, std::size_t fields) : impl_(std::make_unique<Impl>()) {
    impl_->pk.pack_array(static_cast<std::uint32_t>(fields + 2));
    impl_->pk.pack(kProtocolVersion);
    impl_->pk.pack(static_cast<int>(type));
}
// Defined here because the unique_ptr can only delete Impl where that type is complete.
Writer::~Writer() = default;

Writer& Writer::i(std::int64_t v) { impl_->pk.pack(v); return *this; }
Writer& Writer::f(float v) { impl_->pk.pack(v); return *this; }
Writer& Writer::d(double v) { impl_->pk.pack(v); return *this; }
Writer& Writer::b(bool v) { impl_->pk.pack(v); return *this; }
Writer& Writer::s(const std::string& v) { impl_->pk.pack(v); return *this; }
// Writes only the header; the next n values written become the elements. A list of players is
// array(n) followed by n calls of player(), which is the shape Reader::players() expects.
Writer& Writer::array(std::size_t n) { impl_->pk.pack_array(static_cast<std::uint32_t>(n)); return *this; }
Writer& Writer::map(std::size_t n) { impl_->pk.pack_map(static_cast<std::uint32_t>(n)); return *this; }

Writer& Writer::properties(const Properties& p) {
    map(p.size());
    for (const auto& [k, v] : p) s(k).s(v);
    return *this;
}

Writer& Writer::strings(const std::vector<std::string>& v) {
    array(v.size());
    for (const auto& x : v) s(x);
    return *this;
}

// Each parameter travels as [type code, value] so int and float stay apart
// (MessagePack would happily read 1.0 back as an int).
Writer& Writer::args(const RpcArgs& a) {
    array(a.size());
    for (const RpcValue& v : a.values()) {
        array(2);
        // The type code is the position of the alternative in RpcValue, so that order is part of
        // the wire format and has to agree with the switch in Reader::args(). The parameters 7 and
        // "a" travel as [[0, 7], [2, "a"]].
        i(static_cast<std::int64_t>(v.index()));
        std::visit(
            [this](const auto& x) {
                using T = std::decay_t<decltype(x)>;
                // Picks the packing by the exact held type. The last branch takes whatever is
                // left, so a new alternative in RpcValue needs its own branch here and a case in
                // Reader::args().
                if constexpr (std::is_same_v<T, int>) i(x);
                else if constexpr (std::is_same_v<T, float>) f(x);
                else if constexpr (std::is_same_v<T, std::string>) s(x);
                else strings(x);
            },
            v);
    }
    return *this;
}

Writer& Writer::vec(const std::array<float, 3>& v) {
    array(3);
    for (float x : v) f(x);
    return *this;
}

Writer& Writer::rot(const std::array<float, 4>& v) {
    array(4);
    for (float x : v) f(x);
    return *this;
}

// The 7 values and their order mirror asRoomInfo(), which refuses any other count.
Writer& Writer::roomInfo(const RoomInfo& r) {
    array(7);
    s(r.name).i(r.playerCount).i(r.maxPlayers).b(r.isOpen).b(r.isVisible).properties(r.customProperties).b(r.hasPassword);
    return *this;
}

Writer& Writer::object(const ObjectState& o) {
    array(5);
    i(o.viewId).i(o.owner).s(o.resource).vec(o.position).rot(o.rotation);
    return *this;
}

Writer& Writer::chatLine(const ChatLine& c) {
    array(3);
    s(c.from).s(c.text).d(c.time);
    return *this;
}

Writer& Writer::options(const RoomOptions& o) {
    array(5);
    b(o.isOpen).b(o.isVisible).i(o.maxPlayers).properties(o.customProperties).strings(o.propertiesListedInLobby);
    return *this;
}

Writer& Writer::player(const Player& p) {
    array(2);
    i(p.actorNumber).s(p.nickname);
    return *this;
}

Writer& Writer::motion(const Motion& m) {
    array(3);
    i(m.viewId).vec(m.position).rot(m.rotation);
    return *this;
}

// Copies the packed bytes into out on each call. The returned reference is valid until the Writer
// is destroyed, and its contents change with the next call; fields written later show up only
// after calling this again.
const std::vector<std::uint8_t>& Writer::bytes() {
    const auto* p = reinterpret_cast<const std::uint8_t*>(impl_->buffer.data());
    impl_->out.assign(p, p + impl_->buffer.size());
    return impl_->out;
}

// --- Reader ------------------------------------------------------------------

namespace {

// Being noreturn, it lets the converters below end in a failure without returning a value.
[[noreturn]] void fail(const std::string& what) { throw ProtocolError(what); }

// A cursor over one MessagePack array.
struct Cursor {
    const msgpack::object* items = nullptr;
    std::size_t size = 0;
    std::size_t at = 0;

    // Borrows the elements instead of copying them, so a cursor is usable only while the Reader's
    // handle is alive.
    static Cursor of(const msgpack::object& o, const char* what) {
        if (o.type != msgpack::type::ARRAY) fail(std::string(what) + " is not a list");
        return Cursor{o.via.array.ptr, o.via.array.size, 0};
    }
    const msgpack::object& next() {
        if (at >= size) fail("a field is missing");
        return items[at++];
    }
};

// The unpacker keeps non-negative numbers in u64 and negative ones in i64, so the type decides
// which member may be read. A value such as 9223372036854775808 is refused because it would not
// fit the signed result.
std::int64_t asInt(const msgpack::object& o) {
    if (o.type == msgpack::type::POSITIVE_INTEGER) {
        if (o.via.u64 > static_cast<std::uint64_t>(INT64_MAX)) fail("integer out of range");
        return static_cast<std::int64_t>(o.via.u64);
    }
    if (o.type == msgpack::type::NEGATIVE_INTEGER) return o.via.i64;
    fail("expected an integer");
}

double asDouble(const msgpack::object& o) {
    double v = 0;
    // The unpacker widens 32-bit floats too, so f64 holds the value in both cases. Integers are
    // accepted below since a whole number like 1.0 may be packed in integer form.
    if (o.type == msgpack::type::FLOAT32 || o.type == msgpack::type::FLOAT64) v = o.via.f64;
    else if (o.type == msgpack::type::POSITIVE_INTEGER || o.type == msgpack::type::NEGATIVE_INTEGER)
        v = static_cast<double>(asInt(o));
    else fail("expected a number");
    // NaN and infinity are legal MessagePack floats, but they would spread through later position
    // and time arithmetic.
    if (!std::isfinite(v)) fail("number is not finite");
    return v;
}

bool asBool(const msgpack::object& o) {
    if (o.type != msgpack::type::BOOLEAN) fail("expected true or false");
    return o.via.boolean;
}

// The limit counts bytes, not characters: an accented letter in UTF-8 uses two. The text is built
// from pointer and length because MessagePack texts have no terminating zero.
std::string asString(const msgpack::object& o, std::size_t maxBytes) {
    if (o.type != msgpack::type::STR) fail("expected a text");
    if (o.via.str.size > maxBytes) fail("text too long");
    return std::string(o.via.str.ptr, o.via.str.size);
}

Properties asProperties(const msgpack::object& o) {
    if (o.type != msgpack::type::MAP) fail("properties are not a map");
    if (o.via.map.size > kMaxProperties) fail("too many properties");
    Properties p;
    for (std::uint32_t k = 0; k < o.via.map.size; ++k) {
        const auto& kv = o.via.map.ptr[k];
        std::string key = asString(kv.key, kMaxKeyBytes);
        if (key.empty()) fail("empty property key");
        // A repeated key overwrites the earlier value, so the result can hold fewer entries than
        // the map on the wire; the limit above counts the wire entries.
        p[key] = asString(kv.val, kMaxValueBytes);
    }
    return p;
}

std::vector<std::string> asStrings(const msgpack::object& o, std::size_t maxItems, std::size_t maxBytes) {
    Cursor c = Cursor::of(o, "string list");
    if (c.size > maxItems) fail("too many items");
    std::vector<std::string> out;
    out.reserve(c.size);
    while (c.at < c.size) out.push_back(asString(c.next(), maxBytes));
    return out;
}

std::array<float, 3> asVec(const msgpack::object& o) {
    Cursor c = Cursor::of(o, "position");
    if (c.size != 3) fail("a position has 3 numbers");
    std::array<float, 3> v{};
    for (float& x : v) x = static_cast<float>(asDouble(c.next()));
    return v;
}

std::array<float, 4> asRot(const msgpack::object& o) {
    Cursor c = Cursor::of(o, "rotation");
    if (c.size != 4) fail("a rotation has 4 numbers");
    std::array<float, 4> v{};
    for (float& x : v) x = static_cast<float>(asDouble(c.next()));
    return v;
}

}  // namespace

// Owns the unpacked tree that top and the nested cursors point into.
struct Reader::Impl {
    msgpack::object_handle handle;
    Cursor top;
};

Reader::Reader(const std::uint8_t* data, std::size_t size, std::size_t maxBytes) : impl_(std::make_unique<Impl>()) {
    if (size == 0) fail("empty message");
    if (size > maxBytes) fail("message too large");
    // Limits keep a hostile message from making the parser allocate much:
    // no container or text can be longer than the message itself allows.
    msgpack::unpack_limit limit(/*array*/ static_cast<std::uint32_t>(std::min<std::size_t>(maxBytes, 200000)), /*map*/ kMaxProperties, /*str*/ static_cast<std::uint32_t>(maxBytes),
                                /*bin*/ 0, /*ext*/ 0, /*depth*/ 6);
    // The deepest shape read in this code nests four containers, for example message, room list,
    // room and its properties, which fits the depth limit of 6. A new message that nests deeper
    // than the limit would fail here, before its fields are looked at.
    try {
        std::size_t offset = 0;
        // Without a reference function msgpack copies texts into the handle, so data need not
        // outlive the constructor.
        impl_->handle = msgpack::unpack(reinterpret_cast<const char*>(data), size, offset, nullptr, nullptr, limit);
        if (offset != size) fail("trailing bytes after the message");
    } catch (const ProtocolError&) {
        // Lets the trailing-bytes error through with its own wording, ahead of the broader clause
        // that labels failures as not MessagePack.
        throw;
    } catch (const std::exception& e) {
        fail(std::string("not MessagePack: ") + e.what());
    }
    impl_->top = Cursor::of(impl_->handle.get(), "message");
    if (impl_->top.size < 2) fail("message without a type");
    // The version is checked before anything else is interpreted, since the meaning of the later
    // values depends on it.
    if (asInt(impl_->top.next()) != kProtocolVersion) fail("unknown protocol version");
    type_ = static_cast<Msg>(asInt(impl_->top.next()));
}
Reader::~Reader() = default;

// Counts unread top-level values, with a whole list as one. A message of 5 values leaves 3 right
// after construction.
std::size_t Reader::fieldsLeft() const { return impl_->top.size - impl_->top.at; }

std::int64_t Reader::i() { return asInt(impl_->top.next()); }
int Reader::i32() {
    std::int64_t v = i();
    if (v < INT32_MIN || v > INT32_MAX) fail("integer out of range");
    return static_cast<int>(v);
}
float Reader::f() { return static_cast<float>(asDouble(impl_->top.next())); }
double Reader::d() { return asDouble(impl_->top.next()); }
bool Reader::b() { return asBool(impl_->top.next()); }
std::string Reader::s(std::size_t maxBytes) { return asString(impl_->top.next(), maxBytes); }
Properties Reader::properties() { return asProperties(impl_->top.next()); }
std::vector<std::string> Reader::strings() { return asStrings(impl_->top.next(), kMaxArrayItems, kMaxValueBytes); }
std::array<float, 3> Reader::vec() { return asVec(impl_->top.next()); }
std::array<float, 4> Reader::rot() { return asRot(impl_->top.next()); }

RpcArgs Reader::args() {
    Cursor c = Cursor::of(impl_->top.next(), "parameters");
    if (c.size > kMaxArgs) fail("too many parameters");
    std::vector<RpcValue> values;
    while (c.at < c.size) {
        Cursor pair = Cursor::of(c.next(), "parameter");
        if (pair.size != 2) fail("a parameter is [type, value]");
        const std::int64_t code = asInt(pair.next());
        const msgpack::object& v = pair.next();
        switch (code) {
            case 0: {
                std::int64_t x = asInt(v);
                // Checked while still 64 bits wide, because narrowing first would turn 4294967296
                // into 0.
                if (x < INT32_MIN || x > INT32_MAX) fail("int parameter out of range");
                values.emplace_back(static_cast<int>(x));
                break;
            }
            // The type code decides, not the packed form: [1, 3] gives the float 3.0.
            case 1: values.emplace_back(static_cast<float>(asDouble(v))); break;
            case 2: values.emplace_back(asString(v, kMaxValueBytes)); break;
            case 3: values.emplace_back(asStrings(v, kMaxArrayItems, kMaxValueBytes)); break;
            default: fail("unknown parameter type");
        }
    }
    return RpcArgs(std::move(values));
}

namespace {

RoomInfo asRoomInfo(const msgpack::object& o) {
    Cursor c = Cursor::of(o, "room");
    if (c.size != 7) fail("a room has 7 fields");
    RoomInfo r;
    r.name = asString(c.next(), kMaxNameBytes);
    r.playerCount = static_cast<int>(asInt(c.next()));
    r.maxPlayers = static_cast<int>(asInt(c.next()));
    r.isOpen = asBool(c.next());
    r.isVisible = asBool(c.next());
    r.customProperties = asProperties(c.next());
    r.hasPassword = asBool(c.next());
    return r;
}

ObjectState asObject(const msgpack::object& o) {
    Cursor c = Cursor::of(o, "object");
    if (c.size != 5) fail("an object has 5 fields");
    ObjectState s;
    s.viewId = static_cast<int>(asInt(c.next()));
    s.owner = static_cast<int>(asInt(c.next()));
    s.resource = asString(c.next(), kMaxNameBytes);
    s.position = asVec(c.next());
    s.rotation = asRot(c.next());
    return s;
}

ChatLine asChatLine(const msgpack::object& o) {
    Cursor c = Cursor::of(o, "chat line");
    if (c.size != 3) fail("a chat line has 3 fields");
    ChatLine line;
    line.from = asString(c.next(), kMaxNicknameBytes);
    line.text = asString(c.next(), kMaxChatBytes);
    line.time = asDouble(c.next());
    return line;
}

// Reads one list field by applying item to each element. The length is checked before reserve(),
// so the memory set aside is bounded by maxItems. An element that fails throws out of the whole
// call, so callers never get a partial list.
template <class T, class F>
std::vector<T> listOf(const msgpack::object& o, std::size_t maxItems, F item) {
    Cursor c = Cursor::of(o, "list");
    if (c.size > maxItems) fail("list too long");
    std::vector<T> out;
    out.reserve(c.size);
    while (c.at < c.size) out.push_back(item(c.next()));
    return out;
}

}  // namespace

RoomInfo Reader::roomInfo() { return asRoomInfo(impl_->top.next()); }

ObjectState Reader::object() { return asObject(impl_->top.next()); }

ChatLine Reader::chatLine() { return asChatLine(impl_->top.next()); }

RoomOptions Reader::options() {
    Cursor c = Cursor::of(impl_->top.next(), "room options");
    if (c.size != 5) fail("room options have 5 fields");
    RoomOptions o;
    o.isOpen = asBool(c.next());
    o.isVisible = asBool(c.next());
    std::int64_t max = asInt(c.next());
    // Both ends are included: 0 and 100000 pass, -1 and 100001 do not.
    if (max < 0 || max > 100000) fail("player limit out of range");
    o.maxPlayers = static_cast<int>(max);
    o.customProperties = asProperties(c.next());
    // These are property names, hence the key length limit and the same count limit as for the
    // properties themselves.
    o.propertiesListedInLobby = asStrings(c.next(), kMaxProperties, kMaxKeyBytes);
    return o;
}

std::vector<RoomInfo> Reader::roomInfos() {
    return listOf<RoomInfo>(impl_->top.next(), 100000, [](const msgpack::object& o) { return asRoomInfo(o); });
}

std::vector<Player> Reader::players() {
    return listOf<Player>(impl_->top.next(), 100000, [](const msgpack::object& o) {
        Cursor c = Cursor::of(o, "player");
        if (c.size != 2) fail("a player has 2 fields");
        Player p;
        p.actorNumber = static_cast<int>(asInt(c.next()));
        p.nickname = asString(c.next(), kMaxNicknameBytes);
        return p;
    });
}

std::vector<ObjectState> Reader::objects() {
    return listOf<ObjectState>(impl_->top.next(), 100000, asObject);
}

std::vector<ChatLine> Reader::chatLines() {
    return listOf<ChatLine>(impl_->top.next(), 1000, asChatLine);
}

// Each move is [viewId, position, rotation] as packed by Writer::motion(). It has no owner or
// resource, so the receiver has to know the object already.
std::vector<Motion> Reader::motions() {
    return listOf<Motion>(impl_->top.next(), 100000, [](const msgpack::object& o) {
        Cursor c = Cursor::of(o, "move");
        if (c.size != 3) fail("a move has 3 fields");
        Motion m;
        m.viewId = static_cast<int>(asInt(c.next()));
        m.position = asVec(c.next());
        m.rotation = asRot(c.next());
        return m;
    });
}

std::vector<int> Reader::viewIds(std::size_t maxItems) {
    return listOf<int>(impl_->top.next(), maxItems, [](const msgpack::object& o) {
        const std::int64_t v = asInt(o);
        if (v < INT32_MIN || v > INT32_MAX) fail("object number out of range");
        return static_cast<int>(v);
    });
}

std::vector<std::string> Reader::names(std::size_t maxItems, std::size_t maxBytes) {
    return asStrings(impl_->top.next(), maxItems, maxBytes);
}

}  // namespace rooms::protocol
