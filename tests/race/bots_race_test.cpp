// Races between real bot processes on one airstrafe-server over loopback:
// the shared countdown, the freeze, one winner paid twice the map's reward
// and announced to everyone, the next waiting phase, the last-racer rule,
// a late racer sent to watch, a viewer following its host, and a field of 8.
// Each race waits out the 30 s countdown in real time.
#include "tests/common/TempDir.h"
#include "tests/race/BotProcesses.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <thread>

using namespace racetest;

namespace {

constexpr int kRaceWinBP = 20;  // bhop_first pays 10 BP; a race win twice that

struct RaceWorld {
    testutil::TempDir folder;
    ServerProcess server{folder.path().string()};
    std::string settings = server.writeSettings(folder.path().string());

    BotRun bot(const std::string& name, std::vector<std::string> args, bool withBot = true) {
        return startBot(folder.path().string(), settings, name, args, withBot);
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

// The race time a racer's log gives for `name`'s finish ("race: NAME won in
// 37.85 s" or "... finished in 37.85 s, after the winner"); -1 when none.
double raceTimeOf(const std::string& log, const std::string& name) {
    for (const std::string& lead : {"race: " + name + " won in ", "race: " + name + " finished in "}) {
        const std::size_t at = log.find(lead);
        if (at != std::string::npos) return std::strtod(log.c_str() + at + lead.size(), nullptr);
    }
    return -1.0;
}

// `airstrafe replay verify FILE` on the server's configuration: its verdict.
BotResult verifyReplay(const std::string& folder, const std::string& settings, const std::string& file) {
    return finish(startProgram(folder, settings, "checker",
                               {"replay", "verify", file, "--config", folder + "/server/configurations/configs.bcf"}));
}

void sleepSeconds(double s) {
    std::this_thread::sleep_for(std::chrono::duration<double>(s));
}

}  // namespace

TEST(BotRace, TwoRacersOneCountdownOneWinnerPaidTwiceAndALateHostWatches) {
    RaceWorld w;
    ASSERT_TRUE(w.server.running());
    const std::string folder = w.folder.path().string();
    auto recorded = [&](std::vector<std::string> args, const std::string& name) {
        args.insert(args.end(), {"--record", folder + "/" + name + ".asrp"});
        return args;
    };
    BotRun a = w.bot("anna", recorded(racer(150), "anna"));
    ASSERT_TRUE(waitForLog(a, "rooms: entered room"));
    BotRun b = w.bot("bert", recorded(racer(150), "bert"));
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

    // Exactly one winner, the same on every copy, paid twice the reward. (The
    // log writes the message's line breaks as \x0a, as every line's.)
    const nlohmann::json winner = ra.summary["race"]["winner"];
    ASSERT_TRUE(winner == "anna" || winner == "bert") << winner;
    EXPECT_EQ(rb.summary["race"]["winner"], winner);
    EXPECT_EQ(rc.summary["race"]["winner"], winner);
    const BotResult& won = winner == "anna" ? ra : rb;
    const BotResult& lost = winner == "anna" ? rb : ra;
    EXPECT_EQ(won.summary["race"]["won"], 1);
    EXPECT_EQ(won.summary["race"]["bp_won"], kRaceWinBP);
    EXPECT_EQ(won.summary["bp_after"].get<int>() - won.summary["bp_before"].get<int>(), kRaceWinBP);
    EXPECT_NE(won.log.find("You win!!!\\x0aTime: "), std::string::npos);
    EXPECT_NE(won.log.find("You earned: " + std::to_string(kRaceWinBP) + " BP"), std::string::npos);
    EXPECT_EQ(lost.summary["race"]["won"], 0);
    EXPECT_EQ(lost.summary["bp_after"], lost.summary["bp_before"]);
    EXPECT_NE(lost.log.find(winner.get<std::string>() + " wins!!!\\x0aTime: "), std::string::npos);

    // The late host watched the race and came back as a racer for the result.
    EXPECT_NE(rc.log.find("arrived after the start; watching this race"), std::string::npos);
    EXPECT_EQ(beganFrom(rc.log), "");
    EXPECT_EQ(rc.summary["race"]["won"], 0);
    EXPECT_NE(rc.log.find(winner.get<std::string>() + " wins!!!"), std::string::npos);

    // Races report no score, but each racer's recording re-simulates from
    // the shared start to its race time (the HUD's two decimals).
    for (const BotResult* r : {&ra, &rb}) {
        const std::string name = r->summary["nickname"];
        const double raceTime = raceTimeOf(r->log, name);
        if (name != winner && raceTime < 0.0) continue;  // ended by the result before its finish
        SCOPED_TRACE(name);
        ASSERT_GT(raceTime, 0.0) << r->log;
        const BotResult v = verifyReplay(folder, w.settings, folder + "/" + name + ".asrp");
        EXPECT_EQ(v.exitCode, 0) << v.log;
        EXPECT_TRUE(v.summary["error"].is_null()) << v.summary.dump();
        EXPECT_NEAR(v.summary["time"].get<double>(), raceTime, 0.006) << v.summary.dump();
    }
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
    EXPECT_NE(rs.log.find("You win!\\x0aEveryone left the map."), std::string::npos);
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
    // Its screen showed both, in the host's own text forms.
    const nlohmann::json& screen = rv.summary["watched"]["screen"];
    char speed[40];
    std::snprintf(speed, sizeof speed, "Speed: %.2f", rv.summary["watched"]["speed"].get<double>());
    EXPECT_EQ(screen["speed"], speed);
    const std::string clock = screen["clock"].get<std::string>();
    ASSERT_GT(clock.size(), 2u);
    EXPECT_EQ(clock.substr(clock.size() - 2), " s");
    EXPECT_NEAR(std::stod(clock), rv.summary["watched"]["clock"].get<double>(), 0.5);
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

// Host -> viewer at checkpoint 1 (watching the other host) -> host again:
// the run goes on at checkpoint 1 with the clock it had there.
TEST(BotRace, AHostWatchesFromACheckpointAndPlaysOnFromIt) {
    RaceWorld w;
    ASSERT_TRUE(w.server.running());
    BotRun other = w.bot("other", {"--mode", "host", "--max-seconds", "25"});
    ASSERT_TRUE(waitForLog(other, "rooms: entered room"));
    const std::string folder = w.folder.path().string();
    BotRun switcher = w.bot("switcher", {"--mode", "host", "--max-seconds", "45", "--switch-at-checkpoint", "1",
                                         "--watch-seconds", "4", "--record", folder + "/switcher.asrp"});
    const BotResult rs = finish(switcher), ro = finish(other);
    ASSERT_EQ(rs.exitCode, 0) << rs.log;
    ASSERT_EQ(ro.exitCode, 0) << ro.log;
    SCOPED_TRACE(rs.summary.dump());
    const nlohmann::json& switches = rs.summary["switches"];
    ASSERT_EQ(switches.size(), 2u);
    EXPECT_EQ(switches[0]["to"], "viewer");
    EXPECT_EQ(switches[0]["checkpoint"], 1);
    const double atCheckpoint = switches[0]["clock"].get<double>();
    EXPECT_GT(atCheckpoint, 0.0);
    EXPECT_EQ(switches[1]["to"], "host");
    EXPECT_GE(switches[1]["at"].get<double>() - switches[0]["at"].get<double>(), 4.0);
    // The carry-over lived through the viewer's scene.
    EXPECT_EQ(switches[1]["checkpoint"], 1);
    // As a viewer it watched the other host.
    ASSERT_TRUE(rs.summary["watched"].is_object());
    EXPECT_EQ(rs.summary["watched"]["nickname"], "other");
    // Back as a host: at checkpoint 1's respawn point (bhop_first: z 47.16), the clock as it was there.
    ASSERT_TRUE(rs.summary["resumed"].is_object());
    EXPECT_NEAR(rs.summary["resumed"]["clock"].get<double>(), atCheckpoint, 0.01);
    EXPECT_NEAR(rs.summary["resumed"]["position"][2].get<double>(), 47.16, 1.0);
    // The other host counted the viewer in and out again.
    EXPECT_NE(ro.log.find("spectators: switcher watches (1)"), std::string::npos) << ro.log;
    EXPECT_NE(ro.log.find("spectators: switcher stopped watching (0)"), std::string::npos);

    // Its finish after the carry-over is proven: the replay holds the part
    // before the switch, which reaches checkpoint 1 at that clock, and the
    // part after it, resumed there (the server took the score).
    ASSERT_TRUE(rs.summary["finished"].get<bool>());
    const long long scoreMs = std::llround(rs.summary["time"].get<double>() * 1000.0);
    EXPECT_NE(rs.log.find("services: score " + std::to_string(scoreMs) + " taken"), std::string::npos) << rs.log;
    const BotResult v = verifyReplay(folder, w.settings, folder + "/switcher.asrp");
    EXPECT_EQ(v.exitCode, 0) << v.log;
    EXPECT_TRUE(v.summary["error"].is_null()) << v.summary.dump();
    EXPECT_EQ(std::llround(v.summary["time"].get<double>() * 1000.0), scoreMs);
}

// One host slashes another standing at the start: the one hit is knocked
// 1 unit up on its own device.
TEST(BotRace, ASlashKnocksAnotherPlayerUpward) {
    RaceWorld w;
    ASSERT_TRUE(w.server.running());
    // No bot for either: both stand at the start, waiting for a first touch.
    BotRun victim = w.bot("victim", {"--mode", "host", "--max-seconds", "15"}, false);
    ASSERT_TRUE(waitForLog(victim, "rooms: entered room"));
    BotRun slasher = w.bot("slasher", {"--mode", "host", "--max-seconds", "12", "--slash", "victim"}, false);
    const BotResult rs = finish(slasher), rv = finish(victim);
    ASSERT_EQ(rs.exitCode, 0) << rs.log;
    ASSERT_EQ(rv.exitCode, 0) << rv.log;
    EXPECT_EQ(rs.summary["slashes"], 3) << rs.summary.dump();
    const std::string key = "appearance: knocked upward by a slash (height ";
    const std::size_t at = rv.log.find(key);
    ASSERT_NE(at, std::string::npos) << rv.log;
    float from = 0.0f, to = 0.0f;
    ASSERT_EQ(std::sscanf(rv.log.c_str() + at + key.size(), "%f -> %f", &from, &to), 2);
    EXPECT_NEAR(to - from, 1.0f, 0.01f);
    // The slasher itself was never hit.
    EXPECT_EQ(rs.log.find("knocked upward"), std::string::npos);
}

// A host's run is a solo run with watchers: with a viewer following it and
// another player's slashes knocking it up on the way, its finish is proven
// by the server (proofs required, the default) and reaches the board; the
// board's replay and the host's own recording both re-simulate to it.
TEST(BotRace, AHostsFinishWatchedAndSlashedIsProvenAndOnTheBoard) {
    RaceWorld w;
    ASSERT_TRUE(w.server.running());
    const std::string folder = w.folder.path().string();
    BotRun host = w.bot("proven", {"--mode", "host", "--max-seconds", "40", "--record", folder + "/host.asrp"});
    ASSERT_TRUE(waitForLog(host, "rooms: entered room"));
    BotRun viewer = w.bot("eyes", {"--mode", "viewer", "--max-seconds", "38"}, false);
    // The slasher runs too: its copy of the host only moves while its own clock does.
    BotRun slasher = w.bot("blade", {"--mode", "host", "--max-seconds", "12", "--slash", "proven"});
    const BotResult rs = finish(slasher), rh = finish(host), rv = finish(viewer);
    ASSERT_EQ(rh.exitCode, 0) << rh.log;
    ASSERT_TRUE(rh.summary["finished"].get<bool>()) << rh.summary.dump();
    EXPECT_EQ(rv.summary["watched"]["nickname"], "proven") << rv.summary.dump();
    EXPECT_GE(count(rh.log, "appearance: knocked upward by a slash"), 1) << rs.log;
    const long long scoreMs = std::llround(rh.summary["time"].get<double>() * 1000.0);
    EXPECT_NE(rh.log.find("services: score " + std::to_string(scoreMs) + " for \"CgkICWzK7a08IpxEAIQ\" sent"), std::string::npos)
        << rh.log;
    ASSERT_NE(rh.log.find("services: score " + std::to_string(scoreMs) + " taken"), std::string::npos) << rh.log;

    BotRun fetch = startProgram(folder, w.settings, "fetcher",
                                {"replay", "fetch", "--map", "bhop_first", "--out", folder + "/board.asrp"});
    const BotResult rf = finish(fetch);
    ASSERT_EQ(rf.exitCode, 0) << rf.log;
    EXPECT_EQ(rf.summary["score_ms"], scoreMs);
    for (const char* file : {"/board.asrp", "/host.asrp"}) {
        SCOPED_TRACE(file);
        const BotResult rc = verifyReplay(folder, w.settings, folder + file);
        EXPECT_EQ(rc.exitCode, 0) << rc.log;
        EXPECT_TRUE(rc.summary["error"].is_null()) << rc.summary.dump();
        // The same millisecond as the board's and the summary's.
        EXPECT_EQ(std::llround(rc.summary["time"].get<double>() * 1000.0), scoreMs);
    }
}
