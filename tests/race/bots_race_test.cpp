// Races between real bot processes on one airstrafe-server over loopback:
// the shared countdown, the freeze, one winner paid twice the map's reward
// and announced to everyone, the next waiting phase, the last-racer rule,
// a late racer sent to watch, a viewer following its host, and a field of 8.
// Each race waits out the 30 s countdown in real time.
#include "tests/common/TempDir.h"
#include "tests/race/BotProcesses.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <thread>

using namespace racetest;

namespace {

constexpr int kRaceWinBP = 20;  // bhop_first pays 10 BP; a race win twice that

struct RaceWorld {
    testutil::TempDir folder;
    ServerProcess server{folder.path().string()};
    std::string settings = server.writeSettings(folder.path().string());

    BotRun bot(const std::string& name, std::vector<std::string> args) {
        return startBot(folder.path().string(), settings, name, args);
    }
};

std::vector<std::string> racer(double maxSeconds) {
    return {"--mode", "race", "--room", "loopback", "--max-seconds", std::to_string(maxSeconds)};
}

// The "val" the racer's race began from, empty when it never began.
std::string beganFrom(const std::string& log) {
    const std::string key = "race: the race begins (val ";
    const std::size_t at = log.find(key);
    if (at == std::string::npos) return {};
    return log.substr(at + key.size(), log.find(')', at) - at - key.size());
}

void sleepSeconds(double s) {
    std::this_thread::sleep_for(std::chrono::duration<double>(s));
}

}  // namespace

TEST(BotRace, TwoRacersOneCountdownOneWinnerPaidTwiceAndALateHostWatches) {
    RaceWorld w;
    ASSERT_TRUE(w.server.running());
    BotRun a = w.bot("anna", racer(150));
    ASSERT_TRUE(waitForLog(a, "rooms: entered room"));
    BotRun b = w.bot("bert", racer(150));
    // carl comes more than a second after the race began.
    ASSERT_TRUE(waitForLog(a, "race: the race begins"));
    sleepSeconds(2);
    BotRun c = w.bot("carl", racer(150));
    const BotResult ra = finish(a), rb = finish(b), rc = finish(c);
    ASSERT_EQ(ra.exitCode, 0) << ra.log;
    ASSERT_EQ(rb.exitCode, 0) << rb.log;
    ASSERT_EQ(rc.exitCode, 0) << rc.log;

    for (const BotResult* r : {&ra, &rb}) {
        SCOPED_TRACE(r->summary.dump());
        EXPECT_EQ(r->summary["room"], "test_loopback");
        EXPECT_EQ(r->summary["role"], "race");
        EXPECT_EQ(r->summary["race"]["races"], 1);
        EXPECT_EQ(count(r->log, "race: frozen at the start"), 1);
        EXPECT_EQ(count(r->log, "race: the race begins"), 1);
        EXPECT_NE(r->log.find("waiting for the next race"), std::string::npos);
    }
    EXPECT_EQ(ra.summary["nickname"], "anna");
    EXPECT_EQ(rb.summary["nickname"], "bert");
    // One countdown: both began from the same "val".
    EXPECT_FALSE(beganFrom(ra.log).empty());
    EXPECT_EQ(beganFrom(ra.log), beganFrom(rb.log));

    // Exactly one winner, the same on every copy, paid twice the reward.
    const nlohmann::json winner = ra.summary["race"]["winner"];
    ASSERT_TRUE(winner == "anna" || winner == "bert") << winner;
    EXPECT_EQ(rb.summary["race"]["winner"], winner);
    EXPECT_EQ(rc.summary["race"]["winner"], winner);
    const BotResult& won = winner == "anna" ? ra : rb;
    const BotResult& lost = winner == "anna" ? rb : ra;
    EXPECT_EQ(won.summary["race"]["won"], 1);
    EXPECT_EQ(won.summary["race"]["bp_won"], kRaceWinBP);
    EXPECT_EQ(won.summary["bp_after"].get<int>() - won.summary["bp_before"].get<int>(), kRaceWinBP);
    EXPECT_NE(won.log.find("You win!!!\nTime: "), std::string::npos);
    EXPECT_NE(won.log.find("You earned: " + std::to_string(kRaceWinBP) + " BP"), std::string::npos);
    EXPECT_EQ(lost.summary["race"]["won"], 0);
    EXPECT_EQ(lost.summary["bp_after"], lost.summary["bp_before"]);
    EXPECT_NE(lost.log.find(winner.get<std::string>() + " wins!!!\nTime: "), std::string::npos);

    // The late host watched the race and came back as a racer for the result.
    EXPECT_NE(rc.log.find("arrived after the start; watching this race"), std::string::npos);
    EXPECT_EQ(beganFrom(rc.log), "");
    EXPECT_EQ(rc.summary["race"]["won"], 0);
    EXPECT_NE(rc.log.find(winner.get<std::string>() + " wins!!!"), std::string::npos);
}

TEST(BotRace, TheLastRacerWinsWhenTheOthersLeaveAndEarnsNothing) {
    RaceWorld w;
    ASSERT_TRUE(w.server.running());
    BotRun stays = w.bot("stays", racer(150));
    ASSERT_TRUE(waitForLog(stays, "rooms: entered room"));
    // Leaves about 8 s into the running phase, long before anyone finishes.
    BotRun leaves = w.bot("leaves", racer(38));
    const BotResult rs = finish(stays), rl = finish(leaves);
    ASSERT_EQ(rs.exitCode, 0) << rs.log;
    ASSERT_EQ(rl.exitCode, 0) << rl.log;
    EXPECT_EQ(rl.summary["race"]["races"], 0) << rl.summary.dump();
    EXPECT_EQ(count(rl.log, "race: the race begins"), 1);

    SCOPED_TRACE(rs.summary.dump());
    EXPECT_EQ(rs.summary["race"]["races"], 1);
    EXPECT_EQ(rs.summary["race"]["winner"], "stays");
    EXPECT_EQ(rs.summary["race"]["won"], 1);
    EXPECT_EQ(rs.summary["race"]["bp_won"], 0);
    EXPECT_EQ(rs.summary["bp_after"], rs.summary["bp_before"]);
    EXPECT_NE(rs.log.find("You win!\nEveryone left the map."), std::string::npos);
}

TEST(BotRace, AViewerSeesItsHostsSpeedAndClock) {
    RaceWorld w;
    ASSERT_TRUE(w.server.running());
    BotRun host = w.bot("hoster", {"--mode", "host", "--max-seconds", "40"});
    ASSERT_TRUE(waitForLog(host, "rooms: entered room"));
    BotRun viewer = w.bot("watcher", {"--mode", "viewer", "--max-seconds", "120"});
    const BotResult rh = finish(host), rv = finish(viewer);
    ASSERT_EQ(rh.exitCode, 0) << rh.log;
    ASSERT_EQ(rv.exitCode, 0) << rv.log;
    SCOPED_TRACE(rv.summary.dump());
    EXPECT_EQ(rh.summary["role"], "host");
    EXPECT_EQ(rv.summary["role"], "viewer");
    EXPECT_EQ(rv.summary["room"], rh.summary["room"]);
    ASSERT_TRUE(rv.summary["watched"].is_object());
    EXPECT_EQ(rv.summary["watched"]["nickname"], "hoster");
    EXPECT_GT(rv.summary["watched"]["speed"].get<double>(), 0.0);
    // The host stopped its clock at the finish; the viewer holds that time.
    ASSERT_TRUE(rh.summary["finished"].get<bool>()) << rh.summary.dump();
    EXPECT_NEAR(rv.summary["watched"]["clock"].get<double>(), rh.summary["time"].get<double>(), 0.5);
    // The viewer stopped once its host had gone, well before its own limit.
    EXPECT_LT(rv.summary["simulated_seconds"].get<double>(), 100.0);
}

TEST(BotRace, SkinsAndRankOfAHostArriveOnAnotherPlayersCopy) {
    RaceWorld w;
    ASSERT_TRUE(w.server.running());
    const std::string folder = w.folder.path().string();
    ASSERT_TRUE(setPref(folder, "shiny", "curr_invID", "int", "25"));
    ASSERT_TRUE(setPref(folder, "shiny", "curr_invIDGloves", "int", "3"));
    ASSERT_TRUE(setPref(folder, "shiny", "rank", "int", "30"));
    BotRun shiny = w.bot("shiny", {"--mode", "host", "--max-seconds", "40"});
    ASSERT_TRUE(waitForLog(shiny, "rooms: entered room"));
    BotRun plain = w.bot("plain", {"--mode", "host", "--max-seconds", "12"});
    const BotResult rs = finish(shiny), rp = finish(plain);
    ASSERT_EQ(rs.exitCode, 0) << rs.log;
    ASSERT_EQ(rp.exitCode, 0) << rp.log;
    // The newcomer's copy of shiny shows what shiny sent when it entered.
    EXPECT_NE(rp.log.find("appearance: shiny holds weapon 25 in gloves 3"), std::string::npos) << rp.log;
    EXPECT_NE(rp.log.find("appearance: shiny shows rank 30 (badge 2)"), std::string::npos);
    // Nobody entered after plain: its own skins reached no one, and nobody
    // applies what it sends itself.
    EXPECT_EQ(rs.log.find("appearance: plain"), std::string::npos);
    EXPECT_EQ(rp.log.find("appearance: plain"), std::string::npos);
}

TEST(BotRace, EightRacersAgreeOnOneWinner) {
    RaceWorld w;
    ASSERT_TRUE(w.server.running());
    std::vector<BotRun> bots;
    for (int i = 0; i < 8; ++i) {
        bots.push_back(w.bot("racer" + std::to_string(i), racer(150)));
        if (i == 0) {
            ASSERT_TRUE(waitForLog(bots[0], "rooms: entered room"));
        }
    }
    std::map<std::string, int> winners;
    int wins = 0;
    std::string val;
    for (const BotRun& b : bots) {
        const BotResult r = finish(b);
        ASSERT_EQ(r.exitCode, 0) << r.log;
        SCOPED_TRACE(r.summary.dump());
        EXPECT_EQ(r.summary["race"]["races"], 1);
        ++winners[r.summary["race"]["winner"].dump()];
        wins += r.summary["race"]["won"].get<int>();
        if (val.empty()) val = beganFrom(r.log);
        EXPECT_EQ(beganFrom(r.log), val);
    }
    ASSERT_EQ(winners.size(), 1u);
    EXPECT_NE(winners.begin()->first, "null");
    EXPECT_EQ(wins, 1);
}
