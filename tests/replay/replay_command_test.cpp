// `airstrafe replay verify` as a program: its JSON contract and exit codes,
// the same verdict from two processes, one line for a file that is no replay.
#include "run/replay/ReplayCodec.h"
#include "tests/e2e/PlayProgram.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace {

// GoogleTest builds a new fixture object for each test, so every test has its own workspace object
// and records the runs it needs itself.
class ReplayCommand : public ::testing::Test {
protected:
    // A bot run of bhop_first recorded by `airstrafe play --record`.
    std::string recordBotRun(const std::string& mode) {
        // The file is named after the mode, so recording the same mode twice in one test writes to
        // the same path.
        const std::string file = ws_.file(mode + ".asrp");
        const e2e::Result r = e2e::play(ws_, {"--map", "bhop_first", "--mode", mode, "--headless", "--bot", "--store",
                                               ws_.file("prefs.sqlite"), "--record", file});
        // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in
        // a function that returns a string.
        EXPECT_EQ(r.exitCode, 0);
        return file;
    }
    e2e::Workspace ws_;
};

}  // namespace

TEST_F(ReplayCommand, VerifyPrintsTheContractAndTheSameVerdictInTwoProcesses) {
    const std::string file = recordBotRun("speedrun");
    const e2e::Result first = e2e::run(ws_, "replay verify", {file});
    const e2e::Result second = e2e::run(ws_, "replay verify", {file});
    EXPECT_EQ(first.exitCode, 0);
    EXPECT_EQ(second.exitCode, 0);
    // The whole output is compared as text, so nothing that varies between processes, such as the
    // time of day, may be printed.
    EXPECT_EQ(first.out, second.out);
    const auto j = nlohmann::json::parse(first.out);
    // The seven keys are the ones checked below; adding a field to the output fails here.
    EXPECT_EQ(j.size(), 7u);
    EXPECT_EQ(j["map"], "bhop_first");
    EXPECT_EQ(j["mode"], "speedrun");
    EXPECT_EQ(j["finished"], true);
    EXPECT_EQ(j["valid"], true);
    EXPECT_GT(j["time"].get<double>(), 10.0);
    EXPECT_GT(j["frames"].get<int>(), 600);
    EXPECT_TRUE(j["error"].is_null());
    // The play kept it as the map's best replay too.
    EXPECT_TRUE(std::filesystem::exists(ws_.file("data/airstrafe/replays/bhop_first.speedrun.asrp")));
}

TEST_F(ReplayCommand, AReplayThatProvesNothingExitsOneWithItsReason) {
    auto read = run::replay::readReplayFile(recordBotRun("classic"));
    ASSERT_TRUE(std::holds_alternative<run::replay::Replay>(read));
    run::replay::Replay replay = std::get<run::replay::Replay>(read);
    // Only the claimed time changes, and the file is written again through the codec. It therefore
    // still reads as a replay, and the exit code is 1 for an unproven claim, not 2 for an
    // unreadable file.
    replay.result.time -= 1.0f;  // a faster finish than the run made
    const std::string file = ws_.file("faster.asrp");
    std::string error;
    ASSERT_TRUE(run::replay::writeReplayFile(file, replay, error)) << error;

    const e2e::Result r = e2e::run(ws_, "replay verify", {file});
    EXPECT_EQ(r.exitCode, 1);
    const auto j = nlohmann::json::parse(r.out);
    // The re-simulated run still reaches the finish; only its time disagrees with the claim.
    EXPECT_EQ(j["finished"], true);
    ASSERT_TRUE(j["error"].is_string());
    EXPECT_NE(j["error"].get<std::string>().find("time differs"), std::string::npos) << j["error"];
}

TEST_F(ReplayCommand, AFileThatIsNoReplayExitsTwoWithOneLine) {
    const std::string good = recordBotRun("classic");
    std::string bytes;
    {
        std::ifstream in(good, std::ios::binary);
        // istreambuf_iterator copies raw bytes without skipping whitespace, which a binary file
        // needs; the empty braces are the end-of-stream iterator.
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    // The first two cases create their files while the table is built; the last only names a path.
    const struct {
        const char* name;
        std::string path;
    } cases[] = {
        {"truncated", ws_.write("cut.asrp", bytes.substr(0, bytes.size() / 2))},
        {"garbage", ws_.write("garbage.asrp", "{\"not\": \"a replay\"}")},
        {"missing", ws_.file("nowhere.asrp")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const e2e::Result r = e2e::run(ws_, "replay verify", {c.path});
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_TRUE(r.out.empty());
        ASSERT_EQ(r.errLines.size(), 1u);
        // rfind with position 0 can match only at the start, so this is a prefix check.
        EXPECT_EQ(r.errLines[0].rfind("replay: ", 0), 0u) << r.errLines[0];
    }
}

TEST_F(ReplayCommand, SplitsListTheBestRunsCheckpointsAndFinish) {
    // The returned path is not needed: the splits come from the best replay that the play itself
    // keeps.
    recordBotRun("speedrun");
    const e2e::Result r = e2e::run(ws_, "replay splits", {"--map", "bhop_first", "--mode", "speedrun"});
    ASSERT_EQ(r.exitCode, 0);
    const auto j = nlohmann::json::parse(r.out);
    ASSERT_EQ(j["splits"].size(), 3u);  // bhop_first's two checkpoints, then the finish
    EXPECT_EQ(j["splits"][0]["label"], "Checkpoint 1");
    EXPECT_EQ(j["splits"][2]["label"], "Finish");
    EXPECT_EQ(e2e::run(ws_, "replay splits", {"--map", "bhop_max"}).exitCode, 1);  // no best run kept
    // A mode that is not a mode name exits 2, unlike the 1 for a map with no kept run.
    EXPECT_EQ(e2e::run(ws_, "replay splits", {"--map", "bhop_first", "--mode", "../../etc"}).exitCode, 2);
}
