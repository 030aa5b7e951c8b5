// The map bundle storage over real HTTP on loopback: the seeded bundles of
// the downloadable maps, and every way out of the bundle folder refused.
#include "maps/bundle/MapBundle.h"
#include "platform/http/HttpClient.h"
#include "tests/server/TestServer.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The status line of a GET sent byte for byte as written (no client
// between us and the server that could tidy the path).
int rawStatus(int port, const std::string& target) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        // Failures stay apart from real statuses: -1 means no connection, 0 an answer that does
        // not start as HTTP/1.1.
        return -1;
    }
    // "Connection: close" asks the server to hang up after its answer; the read loop below ends
    // only when the stream does.
    const std::string request = "GET " + target + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
    (void)!::write(fd, request.data(), request.size());
    std::string answer;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0) answer.append(buf, static_cast<std::size_t>(n));
    ::close(fd);
    if (answer.rfind("HTTP/1.1 ", 0) != 0) return 0;
    // The prefix "HTTP/1.1 " is 9 characters long, so the three digits of the status start at
    // index 9.
    return std::stoi(answer.substr(9, 3));
}

// Each test gets its own server, started by the TestServer constructor on a new data folder. The
// client is declared last and so is destroyed before the server it talks to.
class Bundles : public ::testing::Test {
protected:
    std::filesystem::path folder() const { return server_.dataDir() / "bundles" / "androidmaps"; }
    testutil::TestServer server_;
    http::Client client_;
};

TEST_F(Bundles, ServesTheSeededBundleOfEachDownloadableMap) {
    for (const char* map : {"bhop_adventure", "bhop_eazy", "bhop_trainingfun", "kzarg_grassland"}) {
        auto r = client_.get(server_.url(std::string("/bundles/androidmaps/") + map));
        ASSERT_TRUE(client_.wait(*r, 20.0));
        ASSERT_EQ(r->status(), 200) << map;
        // The map name is passed along so that a bundle stored under the wrong file name fails to
        // unpack.
        const bundle::Unpacked u = bundle::unpack(r->body(), map);
        EXPECT_TRUE(u.ok()) << map << ": " << u.error;
        EXPECT_NE(u.content.find("\"colliders\""), std::string::npos) << "a map file inside";
    }
}

TEST_F(Bundles, AReplacedBundleIsTheOperatorsAndIsNeverReseeded) {
    // The file in the folder is named like the last part of the URL, without an extension.
    const auto file = folder() / "bhop_eazy";
    { std::ofstream(file, std::ios::binary) << bundle::pack("bhop_eazy", "{}"); }
    // The data folder belongs to the TestServer object and outlives the stop, so the second start
    // finds the replaced file and must leave it alone.
    server_.stop();
    server_.start();
    auto r = client_.get(server_.url("/bundles/androidmaps/bhop_eazy"));
    ASSERT_TRUE(client_.wait(*r, 20.0));
    EXPECT_EQ(bundle::unpack(r->body(), "bhop_eazy").content, "{}");
}

TEST_F(Bundles, PathsOutOfTheBundleFolderAreRefused) {
    // Puts a real file one level above the bundle folder, so the paths aimed at it would find
    // something if they were followed.
    std::ofstream(server_.dataDir() / "bundles" / "outside") << "secret";
    std::filesystem::create_symlink(server_.dataDir() / "secrets.json", folder() / "linked");
    const int port = server_.modules().port();
    // A valid request through the same raw socket comes first; otherwise the 404s below could come
    // from a broken probe.
    ASSERT_EQ(rawStatus(port, "/bundles/androidmaps/bhop_eazy"), 200) << "the probe itself works";
    // The same step upwards is written plainly, percent-encoded in part or in full, in both letter
    // cases and with a backslash (%5C), since decoding may happen after a check on the raw text.
    // The others cover absolute paths, a link, an empty name, a trailing slash, an encoded null
    // byte and a wrong folder. They all expect 404, the same as for a missing file.
    for (const char* target :
         {"/bundles/androidmaps/../outside", "/bundles/androidmaps/..%2Foutside", "/bundles/androidmaps/%2e%2e%2foutside",
          "/bundles/androidmaps/%2E%2E/outside", "/bundles/androidmaps//etc/passwd", "/bundles/androidmaps/%2Fetc%2Fpasswd",
          "/bundles/androidmaps/..%5Coutside", "/bundles/androidmaps/linked", "/bundles/androidmaps/",
          "/bundles/androidmaps/bhop_eazy/", "/bundles/iosmaps/bhop_eazy", "/bundles/../secrets.json",
          "/bundles/androidmaps/bhop_eazy%00", "/bundles/androidmapsbhop_eazy"})
        EXPECT_EQ(rawStatus(port, target), 404) << target;
}

TEST_F(Bundles, ALinkedBundleFolderIsRefused) {
    // The bundles stay intact and can be reached through the link, so only the folder being a link
    // can explain the 404.
    const auto moved = server_.dataDir() / "elsewhere";
    std::filesystem::rename(folder(), moved);
    std::filesystem::create_directory_symlink(moved, folder());
    EXPECT_EQ(rawStatus(server_.modules().port(), "/bundles/androidmaps/bhop_eazy"), 404);
}

TEST(BundleFormat, RoundTripsAndRefusesWhatWasTamperedWith) {
    const std::string packed = bundle::pack("bhop_eazy", "{\"format\": 1}");
    ASSERT_TRUE(bundle::unpack(packed, "bhop_eazy").ok());
    // Without an expected name, unpack reports the one stored in the bundle.
    EXPECT_EQ(bundle::unpack(packed).name, "bhop_eazy");

    std::string flipped = packed;
    // Replaces the closing brace of the content. The length stays the same, so only the checksum
    // can notice.
    flipped.back() = '!';
    // "header only" keeps the first line, its newline and four more characters, so the cut falls
    // inside the JSON header. "other name" is an undamaged bundle that is refused only because a
    // different name was asked for.
    const struct {
        const char* what;
        std::string bytes;
        std::string expected;
        const char* because;
    } cases[] = {
        {"garbage", "hello", "", "not a map bundle"},
        {"truncated", packed.substr(0, packed.size() - 3), "", "truncated"},
        {"header only", packed.substr(0, packed.find('\n') + 5), "", "truncated"},
        {"flipped byte", flipped, "", "checksum"},
        {"other name", packed, "bhop_max", "not \"bhop_max\""},
        {"newer format", "airstrafe-map-bundle\n{\"format\":2,\"name\":\"a\",\"size\":0,\"sha256\":\"\"}\n", "",
         "format 2"},
        {"bad name", "airstrafe-map-bundle\n{\"format\":1,\"name\":\"../x\",\"size\":0,\"sha256\":\"\"}\n", "",
         "bad name"},
    };
    for (const auto& c : cases) {
        const auto u = bundle::unpack(c.bytes, c.expected);
        EXPECT_FALSE(u.ok()) << c.what;
        EXPECT_NE(u.error.find(c.because), std::string::npos) << c.what << ": " << u.error;
        // A refused bundle must hand out no content, so a caller cannot use part of it by mistake.
        EXPECT_TRUE(u.content.empty()) << c.what;
    }
}

// A FIFO in the bundle folder is refused at once: opening it for reading
// once waited for a writer forever, holding a worker and the server's stop.
TEST_F(Bundles, AFifoInTheBundleFolderIsRefusedWithoutBlocking) {
    const auto fifo = folder() / "bhop_fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    auto r = client_.get(server_.url("/bundles/androidmaps/bhop_fifo"));
    const bool answered = client_.wait(*r, 5.0);
    if (!answered) {
        // Let the old blocked open() go, so the test fails instead of hanging.
        const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0) ::close(writer);
    }
    ASSERT_TRUE(answered) << "the worker is stuck in open()";
    EXPECT_EQ(r->status(), 404);
    server_.stop();  // and the server still stops
}

}  // namespace
