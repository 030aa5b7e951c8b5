// The room service as operators and tools meet it: airstrafe-server
// --rooms and `airstrafe rooms list`.
#include "tests/rooms/RoomFixture.h"

#include <nlohmann/json.hpp>

#include <csignal>
#include <cstdio>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Both tests run the built programs as child processes and judge them only by stdout, exit status
// and network behaviour. The list test keeps the fixture's server and two clients in this process
// and points the command line tool at that server's port. The second test needs no fixture server:
// it forks a server of its own, learns the port from its output, connects a client and then ends
// it with SIGTERM.
struct Programs : testutil::RoomFixture {};

// Runs a command to its end and returns its stdout.
std::string run(const std::string& command, int& status) {
    // status receives the raw value from pclose, so a caller needs WEXITSTATUS to get the exit
    // code; comparing it with 0 directly means a normal exit with code 0.
    std::string out;
    FILE* p = ::popen(command.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    while (std::size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    status = ::pclose(p);
    return out;
}

}  // namespace

TEST_F(Programs, RoomsListPrintsTheLobbyAsOneJsonArray) {
    rooms::RoomOptions locked;
    locked.maxPlayers = 100;
    locked.customProperties = {{"map", "bhop_blocks:bhop_blocksprivate:pw"}};
    locked.propertiesListedInLobby = {"map"};
    locked.password = "pw";
    enter(connect("a"), "test_race", locked);
    enter(connect("b"), "bhop_cave");
    settle(10);

    int status = 0;
    const std::string out = run(std::string(AIRSTRAFE_PROGRAM) + " rooms list --server 127.0.0.1:" +
                                    std::to_string(server_.port()) + " 2>/dev/null",
                                status);
    ASSERT_EQ(status, 0) << out;
    const auto list = nlohmann::json::parse(out);
    ASSERT_TRUE(list.is_array());
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0], (nlohmann::json{
                           {"name", "bhop_cave"}, {"players", 1}, {"max", 500}, {"map", ""}, {"password", false}, {"locked", false}}));
    // An older client put the password into "map": the list says the room
    // is locked, and never what opens it.
    EXPECT_EQ(list[1], (nlohmann::json{{"name", "test_race"},
                                       {"players", 1},
                                       {"max", 100},
                                       {"map", "bhop_blocks:bhop_blocks"},
                                       {"password", true},
                                       {"locked", true}}));
    EXPECT_EQ(out.find("pw"), std::string::npos) << out;

    // Nobody there: a clear error and exit code 1.
    server_.stop();
    run(std::string(AIRSTRAFE_PROGRAM) + " rooms list --timeout 3 --server 127.0.0.1:" + std::to_string(server_.port()) +
            " 2>/dev/null",
        status);
    EXPECT_EQ(WEXITSTATUS(status), 1);
}

TEST(ServerProgramRooms, PortZeroPrintsTheChosenPort) {
    testutil::TempFolder data;
    // The child's stdout becomes the write end. The parent closes its own copy of that end,
    // otherwise fgets would never see end of file if the child died early.
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(fds[1], STDOUT_FILENO);
        ::close(fds[0]);
        ::close(fds[1]);
        ::execl(AIRSTRAFE_SERVER_PROGRAM, AIRSTRAFE_SERVER_PROGRAM, "--data", data.path().c_str(), "--http", "127.0.0.1:0",
                "--rooms", "127.0.0.1:0", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(fds[1]);
    FILE* out = ::fdopen(fds[0], "r");
    char line[512];
    std::string rooms;
    // Reads at most two lines, and the rooms line may be either of them.
    for (int i = 0; i < 2 && std::fgets(line, sizeof line, out); ++i)
        if (std::string(line).find("rooms on udp://127.0.0.1:") != std::string::npos) rooms = line;
    ASSERT_FALSE(rooms.empty());
    const int port = std::stoi(rooms.substr(rooms.rfind(':') + 1));
    EXPECT_GT(port, 0);

    // A real client reaches the lobby there.
    engine::Engine e;
    rooms::OnlineRoomClient client(rooms::OnlineSettings{.host = "127.0.0.1", .port = port, .spawnRemoteObjects = false});
    client.connectUsingSettings(rooms::kGameVersion);
    EXPECT_TRUE(testutil::runFramesUntil(e, [&] { return client.inLobby(); }));

    ::kill(pid, SIGTERM);
    // A server killed by the signal itself would fail WIFEXITED; it has to handle SIGTERM and
    // return 0.
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // Closes the read end too, and only after the server has exited, so a late write by it cannot
    // hit a broken pipe.
    std::fclose(out);
}
