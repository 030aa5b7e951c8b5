// The room service fed sequences, not single packets: peers from a few
// addresses connect, greet, enter and leave rooms, make objects, call,
// cast, set properties and nicknames, guess passwords, chat and drop, in
// the order the input says, with names drawn from a small set so that they
// meet in the same rooms. Every answer must be readable by a client and
// fit the transport; nothing may crash, leak or grow without bound.
#include "platform/rooms/Protocol.h"
#include "server/rooms/RoomSession.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace rooms::protocol;

struct Input {
    const std::uint8_t* data;
    std::size_t size, at = 0;
    bool more() const { return at < size; }
    std::uint8_t byte() { return at < size ? data[at++] : 0; }
    int small(int n) { return byte() % n; }
    std::string pick(const std::vector<std::string>& from) { return from[small(static_cast<int>(from.size()))]; }
    std::string text(std::size_t max) {
        std::string s;
        const std::size_t n = small(static_cast<int>(max) + 1);
        for (std::size_t i = 0; i < n && more(); ++i) s += static_cast<char>(byte());
        return s;
    }
};

const std::vector<std::string> kRooms = {"bhop_cave", "test_a", "test_b", "room", ""};
const std::vector<std::string> kNicks = {"anna", "bert", "anna", "", "x\ny"};
const std::vector<std::string> kPasswords = {"", "pw", "1234"};
const std::vector<std::string> kCalls = {"RaceFinish", "RPC_TakeItBoy", "RPC_SyncSpeed", "RPC_Connect", "RPC_PListSync", ""};
const std::vector<std::string> kResources = {"FPSControllerBhop", "FPSControllerSpectator", std::string(64, 'r')};
const std::vector<std::string> kMaps = {"bhop_blocks:bhop_blocks", "bhop_blocks:bhop_blocksprivate:pw", "x"};

rooms::RpcArgs argsFrom(Input& in, std::uint32_t peer) {
    switch (in.small(4)) {
        case 0: return {};
        case 1: return {in.pick(kNicks), std::string("9.5 s")};
        case 2: return {static_cast<float>(in.byte()), static_cast<int>(peer * 1000 + 1)};
        default: return {3, std::vector<std::string>{in.pick(kNicks), in.text(40)}};
    }
}

int objectFrom(Input& in, const std::vector<std::uint32_t>& actors) {
    if (actors.empty() || in.small(4) == 0) return in.small(3);  // scene objects, or nothing
    return static_cast<int>(actors[in.small(static_cast<int>(actors.size()))]) * 1000 + 1 + in.small(10);
}

std::vector<std::uint8_t> messageFrom(Input& in, std::uint32_t peer, const std::vector<std::uint32_t>& actors) {
    rooms::RoomOptions options;
    options.maxPlayers = in.small(4);
    options.customProperties = {{"map", in.pick(kMaps)}, {"val", "10"}};
    options.propertiesListedInLobby = {"map"};
    auto build = [](Msg type, std::size_t fields, auto fill) {
        Writer w(type, fields);
        fill(w);
        return w.bytes();
    };
    switch (in.small(14)) {
        case 0: return build(Msg::Hello, 3, [&](Writer& w) { w.s(in.small(5) ? "v4.2" : "v1").s(in.pick(kNicks)).i(in.small(3)); });
        case 1: return build(Msg::JoinOrCreate, 3, [&](Writer& w) { w.s(in.pick(kRooms)).options(options).s(in.pick(kPasswords)); });
        case 2: return build(Msg::Join, 2, [&](Writer& w) { w.s(in.pick(kRooms)).s(in.pick(kPasswords)); });
        case 3: return build(Msg::Leave, 0, [](Writer&) {});
        case 4: return build(Msg::SetProperties, 1, [&](Writer& w) { w.properties({{in.small(2) ? "val" : "map", in.pick(kMaps)}}); });
        case 5: return build(Msg::SetNickname, 1, [&](Writer& w) { w.s(in.pick(kNicks)); });
        case 6: return build(Msg::Instantiate, 4, [&](Writer& w) {
            w.i(static_cast<int>(peer) * 1000 + 1 + in.small(12)).s(in.pick(kResources)).vec({static_cast<float>(in.small(10)), 0, 0}).rot({1, 0, 0, 0});
        });
        case 7: return build(Msg::Destroy, 1, [&](Writer& w) { w.i(objectFrom(in, actors)); });
        case 8: return build(Msg::Rpc, 4, [&](Writer& w) { w.i(objectFrom(in, actors)).s(in.pick(kCalls)).i(in.small(3)).args(argsFrom(in, peer)); });
        case 9: return build(Msg::Transform, 3, [&](Writer& w) { w.i(objectFrom(in, actors)).vec({static_cast<float>(in.small(20)), 0, 0}).rot({1, 0, 0, 0}); });
        case 10: return build(Msg::Cast, 3, [&](Writer& w) {
            const int n = in.small(5);
            w.s(in.pick(kCalls)).array(n);
            for (int i = 0; i < n; ++i) w.i(objectFrom(in, actors));
            w.args(argsFrom(in, peer));
        });
        case 11: return build(Msg::CheckPassword, 2, [&](Writer& w) { w.s(in.pick(kRooms)).s(in.pick(kPasswords)); });
        case 12: return build(Msg::ChatJoin, 2, [&](Writer& w) { w.s("app").s(in.pick(kRooms)); });
        default: return build(Msg::ChatSend, 1, [&](Writer& w) { w.s(in.text(300)); });
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input in{data, size};
    server::RoomSession session;
    std::vector<std::uint32_t> peers;
    for (int step = 0; step < 2000 && in.more(); ++step) {
        const int op = in.small(16);
        if (op == 0 || peers.empty()) {
            if (peers.size() < 12) peers.push_back(session.connect(in.small(3)));
            continue;
        }
        const std::uint32_t peer = peers[in.small(static_cast<int>(peers.size()))];
        if (op == 1) {
            session.disconnect(peer);
            std::erase(peers, peer);
        } else if (op == 2) {
            session.advance(in.small(4) == 0 ? 5.0 : 0.01 * in.small(30));
        } else if (op == 3) {
            session.receive(peer, std::vector<std::uint8_t>(data + in.at, data + std::min(size, in.at + in.small(40))), 0, true);
        } else if (session.connected(peer)) {
            session.receive(peer, messageFrom(in, peer, peers), in.small(2) ? kControl : kMotion, in.small(3) != 0);
        }
        std::erase_if(peers, [&](std::uint32_t p) { return !session.connected(p); });  // kicked
    }
    session.advance(1.0);
    if (session.badAnswers() != 0) __builtin_trap();
    return 0;
}
