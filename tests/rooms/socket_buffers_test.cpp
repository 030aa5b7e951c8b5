// The room service's UDP socket: buffers sized for the peers it serves, and
// the datagrams the kernel drops when one is full counted in its figures.
#include "server/rooms/RoomServer.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

namespace {

std::size_t systemReceiveCeiling() {
    std::size_t bytes = 0;
    std::ifstream("/proc/sys/net/core/rmem_max") >> bytes;
    return bytes;
}

bool privileged() { return ::geteuid() == 0; }

}  // namespace

TEST(RoomSocket, TheReceiveBufferGrowsWithThePeersServed) {
    struct Case {
        std::size_t maxPeers, asked, expected;
    };
    for (const Case c : {Case{4000, 0, 4000 * 2048}, Case{10, 0, 256 * 1024}, Case{10, 3 * 1024 * 1024, 3 * 1024 * 1024}}) {
        server::RoomServerOptions options;
        options.port = 0;
        options.maxPeers = c.maxPeers;
        options.socketBufferBytes = c.asked;
        EXPECT_EQ(server::RoomServer::socketBufferFor(options), c.expected);
        server::RoomServer rooms;
        std::string error;
        ASSERT_TRUE(rooms.start(options, error)) << error;
        // The kernel reports twice what it grants; without the right to
        // pass its ceiling the ceiling is what one gets.
        const std::size_t granted = rooms.stats().receiveBufferBytes.load() / 2;
        const std::size_t reachable = privileged() ? c.expected : std::min(c.expected, systemReceiveCeiling());
        EXPECT_GE(granted, reachable) << c.maxPeers << " peers";
    }
}

TEST(RoomSocket, DatagramsDroppedForAFullBufferAreCounted) {
    server::RoomServerOptions options;
    options.port = 0;
    options.socketBufferBytes = 4096;  // the kernel's smallest, full within one round
    options.tickMicroseconds = 50000;
    server::RoomServer rooms;
    std::string error;
    ASSERT_TRUE(rooms.start(options, error)) << error;
    EXPECT_EQ(rooms.stats().receiveDrops.load(), 0u);

    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<std::uint16_t>(rooms.port()));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const std::string junk(1000, 'x');
    for (int i = 0; i < 5000; ++i)
        ::sendto(fd, junk.data(), junk.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    ::close(fd);

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (rooms.stats().receiveDrops.load() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_GT(rooms.stats().receiveDrops.load(), 0u);
    EXPECT_TRUE(rooms.running());  // junk is ignored, the service goes on
}
