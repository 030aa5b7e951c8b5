// Load on the room service: peers in rooms of N players, each owning one
// object that sends its position 20 times a second and one remote call to
// the others every second, fanned out by the server to every other member.
//
//     rooms_load_bench [--peers 1000] [--room 10] [--seconds 10] [--threads 4]
//                      [--rate 20] [--tick-ms 10] [--server HOST:PORT]   (default: an in-process server)
// --rate 0 keeps the peers connected and in their rooms but silent.
//
// Prints one JSON line: messages delivered per second (counted by the
// receiving peers), p50/p99 delivery latency, and the server thread's CPU
// (cores used, per 1,000 peers, peers per core). The driver speaks the wire
// protocol straight over the transport, so its own cost stays small.
#include "platform/rooms/Protocol.h"
#include "platform/rooms/detail/Transport.h"
#include "server/rooms/RoomServer.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

using namespace rooms::protocol;
using Clock = std::chrono::steady_clock;

namespace {

// Main fills this in, then every driver thread reads it by reference without a lock, so nothing
// here may change once the threads start. A port still 0 after parsing asks for the in-process
// server.
struct Options {
    int peers = 1000;
    int room = 10;
    double seconds = 10.0;
    int threads = 4;
    int rate = 20;
    int tickMicroseconds = 10000;  // the server's round
    std::string host = "127.0.0.1";
    int port = 0;
};

// One zero point for all threads: a stamp written by one driver can be aged by another because
// both run in this process, wherever the server is.
const Clock::time_point kStart = Clock::now();
// Send times travel in a float as tenths of milliseconds since the start:
// exact for 27 minutes, far longer than a run.
float stamp() { return static_cast<float>(std::chrono::duration<double, std::milli>(Clock::now() - kStart).count() * 10.0); }
// Undoes the scale of stamp(): sent at 1234.5 ms travels as 12345, and read at 1240.0 ms it gives
// an age of 5.5 ms.
double ageMs(float sent) { return std::chrono::duration<double, std::milli>(Clock::now() - kStart).count() - sent / 10.0; }

// Main flips `measuring` and `stop`; the drivers raise `ready` as peers join. `delivered` and
// `latencies` are filled only when a driver ends, so they are complete only after the join.
struct Shared {
    std::atomic<std::uint64_t> delivered{0};
    std::atomic<int> ready{0};
    std::atomic<bool> measuring{false};
    std::atomic<bool> stop{false};
    std::mutex m;
    std::vector<float> latencies;  // ms
};

// `index` is global across drivers and picks the name and room; `actor` comes from the server's
// Welcome. The next send times are seconds since kStart.
struct PeerState {
    rooms::net::PeerId id = 0;
    int index = 0;
    int actor = 0;
    bool inRoom = false;
    double nextMove = 0, nextCall = 0;
};

// Runs `count` peers on one host. Each turn drains the events, sends what is due, flushes and
// sleeps briefly. Replies drive the handshake: Connected sends Hello, Welcome sends JoinOrCreate,
// Joined sends Instantiate, and only then does a peer start its traffic. If no host can be made,
// these peers never become ready and main waits out its deadline.
void driver(const Options& o, int first, int count, Shared& shared) {
    std::string error;
    rooms::net::HostLimits limits;
    limits.maxPeers = static_cast<std::size_t>(count);
    limits.channels = kChannelCount;
    limits.maxPacketBytes = 64 * 1024;
    limits.maxWaitingBytes = 4 * 1024 * 1024;
    limits.thinUnreliableOnSlowLinks = false;  // one thread stands in for hundreds of devices
    auto host = rooms::net::clientHost(limits, error);
    if (!host) {
        std::cerr << "driver: " << error << "\n";
        return;
    }
    std::unordered_map<rooms::net::PeerId, PeerState> peers;
    for (int i = 0; i < count; ++i) {
        PeerState p;
        p.index = first + i;
        p.id = host->connect(o.host, o.port);
        peers[p.id] = p;
    }
    std::vector<float> samples;
    samples.reserve(1 << 20);
    std::uint64_t delivered = 0;
    std::uint32_t sampleTick = 0;
    std::uint64_t ownMoves = 0;
    std::int64_t net = 0;
    // The huge value only avoids dividing by zero at rate 0, where the send loop skips every peer
    // anyway. Rate 20 gives 0.05 s.
    const double period = o.rate > 0 ? 1.0 / o.rate : 1e9;
    rooms::net::Event ev;
    while (!shared.stop) {
        while (host->service(ev, 0)) {
            auto it = peers.find(ev.peer);
            if (it == peers.end()) continue;
            PeerState& p = it->second;
            if (ev.kind == rooms::net::Event::Kind::Connected) {
                // The number given to a Writer matches the values appended after it, here three;
                // adding a field means raising it too.
                Writer w(Msg::Hello, 3);
                w.s("load").s("p" + std::to_string(p.index)).i(0);
                host->send(p.id, kControl, w.bytes(), true);
                continue;
            }
            if (ev.kind != rooms::net::Event::Kind::Received) continue;
            // The fan-out is counted from the header bytes ([1, type, ...]);
            // only every 16th is decoded for its latency, so the driver keeps
            // up with a server that delivers millions a second.
            const auto& d = ev.data;
            if (d.size() > 3 && d[1] == kProtocolVersion && d[2] == static_cast<std::uint8_t>(Msg::TransformUpdate)) {
                // A round's moves: the list length, less this peer's own move.
                std::size_t n = 0;
                // A short list keeps its length in the low four bits (0x93 is 3 moves); a longer
                // one has it in two bytes, high byte first (0x01 0x2c is 300). Any other lead byte
                // counts as no moves.
                if ((d[3] & 0xf0) == 0x90) n = d[3] & 0x0f;
                else if (d[3] == 0xdc && d.size() > 5) n = (static_cast<std::size_t>(d[4]) << 8) | d[5];
                delivered += n;
                // The tick advances only while measuring, since || stops early, and is shared by
                // moves and calls.
                if (!shared.measuring || (++sampleTick & 15) != 0) continue;
            } else if (d.size() > 3 && d[1] == kProtocolVersion && d[2] == static_cast<std::uint8_t>(Msg::RpcCall)) {
                ++delivered;
                if (!shared.measuring || (++sampleTick & 15) != 0) continue;
            }
            try {
                Reader r(ev.data.data(), ev.data.size(), kMaxServerMessageBytes);
                switch (r.type()) {
                    case Msg::Welcome: {
                        p.actor = r.i32();
                        Writer w(Msg::JoinOrCreate, 3);
                        rooms::RoomOptions opts;
                        opts.maxPlayers = o.room;
                        // Integer division fills rooms in index order: at 10 per room, peers 0-9
                        // share load_0 and 10-19 load_1. A room may span two drivers.
                        w.s("load_" + std::to_string(p.index / o.room)).options(opts).s("");
                        host->send(p.id, kControl, w.bytes(), true);
                        break;
                    }
                    case Msg::Joined: {
                        Writer w(Msg::Instantiate, 4);
                        // The object's id, actor * 1000 + 1, is rebuilt in the moves, the calls
                        // and the own-move test below; all must agree.
                        w.i(p.actor * 1000 + 1).s("FPSControllerBhop").vec({0, 0, 0}).rot({1, 0, 0, 0});
                        host->send(p.id, kControl, w.bytes(), true);
                        p.inRoom = true;
                        // Spread the peers' send moments over the period.
                        const double now = std::chrono::duration<double>(Clock::now() - kStart).count();
                        p.nextMove = now + period * (p.index % 97) / 97.0;
                        p.nextCall = now + (p.index % 89) / 89.0;
                        ++shared.ready;
                        break;
                    }
                    case Msg::TransformUpdate: {
                        // Checked again because main may have closed the window since the test
                        // above. The sender's stamp sits in the position's x, and this peer's own
                        // echo is left out of the latencies.
                        if (shared.measuring)
                            for (const Motion& m : r.motions())
                                if (m.viewId != p.actor * 1000 + 1) samples.push_back(static_cast<float>(ageMs(m.position[0])));
                        break;
                    }
                    case Msg::RpcCall: {
                        // Fields are read in order, so these three are consumed just to reach the
                        // arguments, whose first float is the stamp.
                        r.i32();
                        r.s(kMaxKeyBytes);
                        r.i32();
                        const rooms::RpcArgs args = r.args();
                        if (shared.measuring) samples.push_back(static_cast<float>(ageMs(args.floatAt(0))));
                        break;
                    }
                    default: break;
                }
            } catch (const ProtocolError&) {
            }
        }
        const double now = std::chrono::duration<double>(Clock::now() - kStart).count();
        for (auto& [id, p] : peers) {
            if (!p.inRoom || o.rate == 0) continue;
            if (now >= p.nextMove) {
                // Stepping from the due time, not from `now`, keeps the average rate after a late
                // turn: due at 1.00 and seen at 1.13, a peer sends on three turns running, until
                // the next is due at 1.15.
                p.nextMove += period;
                Writer w(Msg::Transform, 3);
                w.i(p.actor * 1000 + 1).vec({stamp(), 1, 2}).rot({1, 0, 0, 0});
                host->send(p.id, kMotion, w.bytes(), false);
                ++ownMoves;  // the server echoes it in the room's round
            }
            if (now >= p.nextCall) {
                p.nextCall += 1.0;
                Writer w(Msg::Rpc, 4);
                w.i(p.actor * 1000 + 1).s("RPC_SyncSpeed").i(2).args(rooms::RpcArgs{stamp()});
                host->send(p.id, kControl, w.bytes(), true);
            }
        }
        host->flush();
        // Own moves come back a round later; the net count evens out.
        if (shared.measuring) net += static_cast<std::int64_t>(delivered) - static_cast<std::int64_t>(ownMoves);
        // Cleared outside the window too, so warm-up traffic never leaks into the count.
        delivered = 0;
        ownMoves = 0;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    // Clamped first, since a negative sum would wrap to a huge unsigned number.
    shared.delivered += static_cast<std::uint64_t>(std::max<std::int64_t>(0, net));
    std::lock_guard<std::mutex> lock(shared.m);
    shared.latencies.insert(shared.latencies.end(), samples.begin(), samples.end());
}

// Reorders `v` instead of fully sorting it; a later call still works, as the result depends only
// on the values. With 201 samples, p 0.50 picks index 100. No samples give 0.
double percentile(std::vector<float>& v, double p) {
    if (v.empty()) return 0;
    const auto k = static_cast<std::size_t>(p * static_cast<double>(v.size() - 1));
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(k), v.end());
    return v[k];
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto next = [&](const char* what) -> std::string {
            if (i + 1 >= argc) {
                std::cerr << a << " wants " << what << "\n";
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--peers") o.peers = std::stoi(next("a count"));
        else if (a == "--room") o.room = std::stoi(next("a room size"));
        else if (a == "--seconds") o.seconds = std::stod(next("seconds"));
        else if (a == "--threads") o.threads = std::stoi(next("a count"));
        else if (a == "--rate") o.rate = std::stoi(next("moves per second (0: connected and idle)"));
        else if (a == "--tick-ms") o.tickMicroseconds = static_cast<int>(std::stod(next("milliseconds")) * 1000);
        else if (a == "--server") {
            const std::string hp = next("HOST:PORT");
            o.host = hp.substr(0, hp.rfind(':'));
            o.port = std::stoi(hp.substr(hp.rfind(':') + 1));
        } else {
            std::cout << "rooms_load_bench [--peers N] [--room N] [--seconds S] [--threads N] [--tick-ms MS] [--server HOST:PORT]\n";
            return a == "--help" ? 0 : 2;
        }
    }

    server::RoomServer server;
    if (o.port == 0) {
        server::RoomServerOptions so;
        so.port = 0;
        so.maxPeers = 4095;
        so.maxRoomPlayers = std::max(500, o.room);
        so.tickMicroseconds = o.tickMicroseconds;
        std::string error;
        if (!server.start(so, error)) {
            std::cerr << "server: " << error << "\n";
            return 1;
        }
        o.port = server.port();
    }

    Shared shared;
    std::vector<std::thread> drivers;
    const int per = (o.peers + o.threads - 1) / o.threads;
    for (int t = 0, first = 0; t < o.threads && first < o.peers; ++t, first += per)
        drivers.emplace_back(driver, std::cref(o), first, std::min(per, o.peers - first), std::ref(shared));

    std::cerr << "connecting " << o.peers << " peers in rooms of " << o.room << "...\n";
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    while (shared.ready < o.peers && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::this_thread::sleep_for(std::chrono::seconds(2));  // warm up: every sender in its rhythm

    const double cpu0 = server.stats().cpuSeconds.load();
    const auto sent0 = server.stats().delivered.load();
    const auto drops0 = server.stats().receiveDrops.load();
    const auto t0 = Clock::now();
    shared.measuring = true;
    std::cerr << "measuring " << o.seconds << " s...\n";
    std::this_thread::sleep_for(std::chrono::duration<double>(o.seconds));
    shared.measuring = false;
    const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const double cpu = server.stats().cpuSeconds.load() - cpu0;
    const double sent = static_cast<double>(server.stats().delivered.load() - sent0);
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));  // the server reads its drop count every second
    const auto drops = server.stats().receiveDrops.load() - drops0;
    shared.stop = true;
    for (auto& d : drivers) d.join();

    const double cores = cpu / wall;
    const double expected = static_cast<double>(o.peers) * (o.room - 1) * (o.rate > 0 ? o.rate + 1 : 0);
    nlohmann::json out = {
        {"peers", shared.ready.load()},
        {"room_size", o.room},
        {"tick_ms", o.tickMicroseconds / 1000.0},
        {"seconds", wall},
        {"delivered_per_s", static_cast<double>(shared.delivered) / wall},
        {"expected_per_s", expected},
        {"server_sent_per_s", sent / wall},
        {"p50_ms", percentile(shared.latencies, 0.50)},
        {"p99_ms", percentile(shared.latencies, 0.99)},
        {"server_cores", cores},
        {"server_cores_per_1000_peers", cores * 1000.0 / std::max(1, shared.ready.load())},
        {"peers_per_core", cores > 0 ? shared.ready.load() / cores : 0.0},
        {"server_receive_drops", drops},
        {"server_receive_buffer_bytes", server.stats().receiveBufferBytes.load()},
    };
    std::cout << out.dump() << std::endl;
    server.stop();
    return 0;
}
