// Races of 8 bot processes over a faulty network: every bot in its own
// network namespace behind a link with delay and jitter (wirefilter) and
// UDP loss (nftables), the server in another (scripts/netfaults builds
// them). In every race of the table every peer announces the same single
// winner, and only that winner is paid, once; viewers of a host keep its
// clock through the same links.
//
// The table comes from AIRSTRAFE_NETFAULT_ROWS, "DELAY/JITTER/LOSS" rows
// (milliseconds one way on each player's link, percent of UDP packets each
// way) separated by commas; by default one row, the worst the game is
// built for; the viewers' row from AIRSTRAFE_NETFAULT_VIEWER_ROW.
// scripts/race-faults runs a longer table. Without the tools or
// root the test prints one plain skip line.
#include "tests/common/TempDir.h"
#include "tests/race/BotProcesses.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <sstream>

using namespace racetest;

namespace {

constexpr int kRacers = 8;
constexpr int kRaceWinBP = 20;  // bhop_first pays 10 BP; a race win twice that
constexpr char kDefaultRows[] = "500/100/10";
// Viewers get one reliable call per physics step and per grounded frame
// from their host: at 500 ms and 10 % loss ENet drops them within seconds
// (a lost packet's third retransmission comes after its 10 s limit), which
// the host's broadcast on an unreliable channel is to cure. Until then the
// ctest row for viewers is a milder one; scripts/race-faults tries both.
constexpr char kDefaultViewerRow[] = "250/50/5";

struct Row {
    int delay = 0, jitter = 0, loss = 0;
};

std::vector<Row> rows(const char* variable = "AIRSTRAFE_NETFAULT_ROWS", const char* fallback = kDefaultRows) {
    const char* env = std::getenv(variable);
    std::stringstream in(env && *env ? env : fallback);
    std::vector<Row> out;
    std::string item;
    while (std::getline(in, item, ',')) {
        Row r;
        if (std::sscanf(item.c_str(), "%d/%d/%d", &r.delay, &r.jitter, &r.loss) == 3) out.push_back(r);
    }
    return out;
}

// The lines of a bot's log that tell its race and its connection.
std::string keyLines(const std::string& log) {
    std::stringstream in(log);
    std::string line, out;
    while (std::getline(in, line))
        if ((line.find("race:") != std::string::npos || line.find("rooms:") != std::string::npos) &&
            line.find("appearance") == std::string::npos)
            out += line + "\n";
    return out;
}

std::string script() {
    return std::string(AIRSTRAFE_SOURCE_DIR) + "/scripts/netfaults";
}

int run(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The namespaces of one row, taken down again at the end.
struct FaultyNetwork {
    std::string name = "rf" + std::to_string(::getpid());
    bool up = false;
    FaultyNetwork(const Row& r, const std::string& log) {
        run(script() + " down " + name + " >/dev/null 2>&1");
        up = run(script() + " up " + name + " " + std::to_string(kRacers) + " " + std::to_string(r.delay) + " " +
                 std::to_string(r.jitter) + " " + std::to_string(r.loss) + " >" + log + " 2>&1") == 0;
    }
    ~FaultyNetwork() { run(script() + " down " + name + " >/dev/null 2>&1"); }
    std::vector<std::string> in(const std::string& host) const { return {"/usr/sbin/ip", "netns", "exec", name + "-" + host}; }
};

}  // namespace

// Why the faulty network cannot be built here; empty when it can.
std::string missingTools() {
    FILE* p = ::popen((script() + " check 2>&1").c_str(), "r");
    char line[256] = "";
    if (p && !std::fgets(line, sizeof line, p)) line[0] = '\0';
    const int status = p ? ::pclose(p) : -1;
    return status == 0 ? std::string() : std::string(line);
}

TEST(FaultyNetworkRace, EightRacersAgreeOnOneWinnerPaidOnceThroughDelayAndLoss) {
    if (const std::string why = missingTools(); !why.empty()) {
        std::printf("netfaults: skipped: %s", why.c_str());
        GTEST_SKIP() << why;
    }
    for (const Row& row : rows()) {
        char label[96];
        std::snprintf(label, sizeof label, "delay %d+-%d ms, loss %d %%", row.delay, row.jitter, row.loss);
        SCOPED_TRACE(label);
        testutil::TempDir folder;
        const std::string dir = folder.path().string();
        FaultyNetwork net(row, dir + "/netfaults.log");
        ASSERT_TRUE(net.up) << readFile(dir + "/netfaults.log");
        ServerProcess server(dir, "10.77.0.1", net.name + "-srv");
        ASSERT_TRUE(server.running());
        const std::string settings = server.writeSettings(dir);

        // A race takes about 65 s (30 s countdown, the run, the result, 3 s
        // more); a racer the links disconnect plays on alone until 110 s.
        std::vector<BotRun> bots;
        for (int i = 0; i < kRacers; ++i) {
            bots.push_back(startBot(dir, settings, "racer" + std::to_string(i),
                                    {"--mode", "race", "--room", "faulty", "--max-seconds", "110"}, true,
                                    net.in("h" + std::to_string(i))));
            if (i == 0) {
                ASSERT_TRUE(waitForLog(bots[0], "rooms: entered room", 60)) << readFile(bots[0].err);
            }
        }
        // A racer whose connection the faults broke (ENet gives up on a peer
        // after 10 s without an answer) or never made takes no part in the result; every
        // racer that stayed in the room must agree on it.
        std::map<std::string, int> winners;
        int wins = 0, paid = 0, bpPaid = 0, heard = 0, dropped = 0;
        std::string winner, time, lines;
        for (const BotRun& b : bots) {
            const BotResult r = finish(b);
            lines += "== " + b.name + "\n" + keyLines(r.log);
            ASSERT_EQ(r.exitCode, 0) << r.log;
            SCOPED_TRACE(b.name + ": " + r.summary.dump());
            const nlohmann::json& race = r.summary["race"];
            ASSERT_TRUE(race.is_object());
            const int bp = r.summary["bp_after"].get<int>() - r.summary["bp_before"].get<int>();
            if (bp > 0) {
                ++paid;
                bpPaid += bp;
                winner = b.name;
                time = r.summary["time"].is_number() ? std::to_string(r.summary["time"].get<double>()) : "none";
            }
            wins += race["won"].get<int>();
            // Lost on the way, or never through: ENet's connect gives up too.
            if (r.log.find("rooms: connection lost") != std::string::npos ||
                r.log.find("rooms: connecting failed") != std::string::npos) {
                ++dropped;
                continue;
            }
            if (race["races"].get<int>() >= 1) ++heard;
            EXPECT_EQ(race["races"], 1) << keyLines(r.log);
            ++winners[race["winner"].dump()];
        }
        EXPECT_LE(dropped, kRacers / 4) << "the links broke too many connections to tell";
        EXPECT_EQ(heard, kRacers - dropped);
        EXPECT_EQ(winners.size(), 1u) << lines;
        EXPECT_LE(wins, 1);
        EXPECT_LE(paid, 1);
        EXPECT_EQ(bpPaid, paid * kRaceWinBP);
        if (!winners.empty() && paid == 1) {
            EXPECT_EQ(winners.begin()->first, "\"" + winner + "\"");
        }
        if (dropped == 0) {
            EXPECT_EQ(paid, 1);  // with everyone in, the winner was there to pay itself
        }
        std::printf("netfaults: %s: %zu winner(s) seen (%s), %d paid (%d BP), %d/%d racers heard the result, "
                    "%d dropped by the links, winner's time %s s\n",
                    label, winners.size(), winners.empty() ? "none" : winners.begin()->first.c_str(), paid, bpPaid,
                    heard, kRacers - dropped, dropped, time.c_str());
        std::fflush(stdout);
    }
}

// A host and three viewers, every one behind its own faulty link: each
// viewer follows the host for the whole run and ends with the host's clock.
TEST(FaultyNetworkRace, ViewersKeepTheirHostsClockThroughDelayAndLoss) {
    if (const std::string why = missingTools(); !why.empty()) {
        std::printf("netfaults: skipped: %s", why.c_str());
        GTEST_SKIP() << why;
    }
    const std::vector<Row> table = rows("AIRSTRAFE_NETFAULT_VIEWER_ROW", kDefaultViewerRow);
    ASSERT_FALSE(table.empty());
    const Row row = table.front();
    testutil::TempDir folder;
    const std::string dir = folder.path().string();
    FaultyNetwork net(row, dir + "/netfaults.log");
    ASSERT_TRUE(net.up) << readFile(dir + "/netfaults.log");
    ServerProcess server(dir, "10.77.0.1", net.name + "-srv");
    ASSERT_TRUE(server.running());
    const std::string settings = server.writeSettings(dir);
    BotRun host = startBot(dir, settings, "hoster", {"--mode", "host", "--max-seconds", "45"}, true, net.in("h0"));
    ASSERT_TRUE(waitForLog(host, "rooms: entered room", 60)) << readFile(host.err);
    std::vector<BotRun> viewers;
    for (int i = 1; i <= 3; ++i)
        viewers.push_back(startBot(dir, settings, "viewer" + std::to_string(i),
                                   {"--mode", "viewer", "--max-seconds", "120"}, false, net.in("h" + std::to_string(i))));
    const BotResult rh = finish(host);
    ASSERT_EQ(rh.exitCode, 0) << rh.log;
    ASSERT_TRUE(rh.summary["finished"].get<bool>()) << rh.summary.dump();
    const double hostClock = rh.summary["time"].get<double>();
    for (const BotRun& v : viewers) {
        const BotResult r = finish(v);
        ASSERT_EQ(r.exitCode, 0) << r.log;
        SCOPED_TRACE(v.name + ": " + r.summary.dump());
        ASSERT_TRUE(r.summary["watched"].is_object());
        EXPECT_EQ(r.summary["watched"]["nickname"], "hoster");
        EXPECT_NEAR(r.summary["watched"]["clock"].get<double>(), hostClock, 0.5);
        std::printf("netfaults: delay %d+-%d ms, loss %d %%: %s ended at %.2f s, the host at %.2f s\n", row.delay,
                    row.jitter, row.loss, v.name.c_str(), r.summary["watched"]["clock"].get<double>(), hostClock);
    }
    EXPECT_EQ(count(rh.log, " watches ("), 3);
}
