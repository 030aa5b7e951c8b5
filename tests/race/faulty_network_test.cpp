// Races of 8 bot processes over a faulty network: every bot in its own
// network namespace behind a link with delay and jitter (wirefilter) and
// UDP loss (nftables), the server in another (scripts/netfaults builds
// them). In every race of the table every peer announces the same single
// winner, and only that winner is paid, once.
//
// The table comes from AIRSTRAFE_NETFAULT_ROWS, "DELAY/JITTER/LOSS" rows
// (milliseconds one way on each player's link, percent of UDP packets each
// way) separated by commas; by default one row, the worst the game is
// built for. scripts/race-faults runs a longer table. Without the tools or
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

struct Row {
    int delay = 0, jitter = 0, loss = 0;
};

std::vector<Row> rows() {
    const char* env = std::getenv("AIRSTRAFE_NETFAULT_ROWS");
    std::stringstream in(env && *env ? env : kDefaultRows);
    std::vector<Row> out;
    std::string item;
    while (std::getline(in, item, ',')) {
        Row r;
        if (std::sscanf(item.c_str(), "%d/%d/%d", &r.delay, &r.jitter, &r.loss) == 3) out.push_back(r);
    }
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

TEST(FaultyNetworkRace, EightRacersAgreeOnOneWinnerPaidOnceThroughDelayAndLoss) {
    const std::string why = [] {
        FILE* p = ::popen((script() + " check 2>&1").c_str(), "r");
        char line[256] = "";
        if (p && !std::fgets(line, sizeof line, p)) line[0] = '\0';
        const int status = p ? ::pclose(p) : -1;
        return status == 0 ? std::string() : std::string(line);
    }();
    if (!why.empty()) {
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

        std::vector<BotRun> bots;
        for (int i = 0; i < kRacers; ++i) {
            bots.push_back(startBot(dir, settings, "racer" + std::to_string(i),
                                    {"--mode", "race", "--room", "faulty", "--max-seconds", "200"}, true,
                                    net.in("h" + std::to_string(i))));
            if (i == 0) {
                ASSERT_TRUE(waitForLog(bots[0], "rooms: entered room", 60)) << readFile(bots[0].err);
            }
        }
        std::map<std::string, int> winners;
        int wins = 0, paid = 0, bpPaid = 0, heard = 0;
        std::string winner, time;
        for (const BotRun& b : bots) {
            const BotResult r = finish(b);
            ASSERT_EQ(r.exitCode, 0) << r.log;
            SCOPED_TRACE(b.name + ": " + r.summary.dump());
            const nlohmann::json& race = r.summary["race"];
            ASSERT_TRUE(race.is_object());
            if (race["races"].get<int>() >= 1) ++heard;
            EXPECT_EQ(race["races"], 1);
            ++winners[race["winner"].dump()];
            wins += race["won"].get<int>();
            const int bp = r.summary["bp_after"].get<int>() - r.summary["bp_before"].get<int>();
            if (bp > 0) {
                ++paid;
                bpPaid += bp;
                winner = b.name;
                time = r.summary["time"].is_number() ? std::to_string(r.summary["time"].get<double>()) : "none";
            }
        }
        EXPECT_EQ(heard, kRacers);
        EXPECT_EQ(winners.size(), 1u);
        EXPECT_EQ(wins, 1);
        EXPECT_EQ(paid, 1);
        EXPECT_EQ(bpPaid, kRaceWinBP);
        if (!winners.empty()) {
            EXPECT_EQ(winners.begin()->first, "\"" + winner + "\"");
        }
        std::printf("netfaults: %s: %zu winner(s) seen (%s), %d paid (%d BP), %d/%d racers heard the result, winner's time %s s\n",
                    label, winners.size(), winners.empty() ? "none" : winners.begin()->first.c_str(), paid, bpPaid,
                    heard, kRacers, time.c_str());
        std::fflush(stdout);
    }
}
