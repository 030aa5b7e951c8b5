// Durability across processes: a save is on disk when it returns, a kill -9
// at any moment loses nothing that was acknowledged, and processes that
// open the same store at once never lose each other's values.
//
// AIRSTRAFE_KILL_TRIALS sets the number of kill rounds (scripts/kill-trials
// runs 100); the suite runs a few.
#include "platform/prefs/PreferenceStore.h"

#include "core/PrefKeys.h"
#include "tests/common/TempDir.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

extern char** environ;

namespace {

int trials(int fallback) {
    const char* env = std::getenv("AIRSTRAFE_KILL_TRIALS");
    return env && std::atoi(env) > 0 ? std::atoi(env) : fallback;
}

// A helper process with its stdout on a pipe.
struct Child {
    pid_t pid = -1;
    int out = -1;
};

Child spawn(const std::vector<std::string>& args) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    std::vector<char*> argv;
    std::string program = PREFS_KILL_HELPER;
    argv.push_back(program.data());
    std::vector<std::string> copy = args;
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    Child c;
    if (posix_spawn(&c.pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) c.pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    c.out = fds[0];
    return c;
}

bool readLine(int fd, std::string& line) {
    line.clear();
    char ch;
    while (read(fd, &ch, 1) == 1) {
        if (ch == '\n') return true;
        line += ch;
    }
    return !line.empty();
}

int exitCodeOf(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

long long nowMs() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

std::vector<std::string> movedAside(const std::filesystem::path& dir) {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        if (e.path().filename().string().find(".unreadable-") != std::string::npos) out.push_back(e.path());
    return out;
}

// The helper's economy loop, replayed: the balance and case count after
// change n, from the state the round started with.
struct Balance {
    int points = 0;
    int cases = 0;
    bool operator==(const Balance&) const = default;
};

Balance afterChanges(Balance start, long long n) {
    for (long long i = 1; i <= n; ++i) {
        if (i % 3 == 1) start.points += 3;
        else if (i % 3 == 2) start.points -= 1;
        else start.cases += 1;
    }
    return start;
}

Balance stored(const std::string& path) {
    auto s = prefs::PreferenceStore::open(path);
    return {s->getInt(core::keys::kBpoints), s->getInt(core::keys::kCasesI_count)};
}

}  // namespace

TEST(Durability, KillRightAfterSaveLosesNothing) {
    testutil::TempDir dir;
    std::string path = dir.file("prefs.sqlite");
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE(round);
        Child c = spawn({path, std::to_string(round)});
        ASSERT_GT(c.pid, 0);
        std::string line;
        readLine(c.out, line);
        kill(c.pid, SIGKILL);
        EXPECT_EQ(exitCodeOf(c.pid), -1);
        close(c.out);
        ASSERT_EQ(line, "saved");
        auto s = prefs::PreferenceStore::open(path);
        EXPECT_EQ(s->getInt("bpoints"), 100 * round);
        EXPECT_EQ(s->getFloat("bhop_blocks"), 12.5f + static_cast<float>(round));
        std::vector<int> slots = s->getIntArray("knives_slotsID");
        ASSERT_EQ(slots.size(), 50u);
        EXPECT_EQ(slots[0], round);
        EXPECT_FALSE(s->hasKey("unsaved"));
    }
}

// Balance changes through Globals, killed after a random number of them:
// the store always opens and holds the last acknowledged balance (or the
// one after it, when the kill came between its commit and its "ack").
TEST(Durability, KillDuringBalanceChangesKeepsEveryAcknowledgedOne) {
    testutil::TempDir dir;
    const std::string path = dir.file("prefs.sqlite");
    std::mt19937 random(18);
    Balance state{0, 1};  // what Globals seeds in a new store
    const int rounds = trials(8);
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        Child c = spawn({"economy", path});
        ASSERT_GT(c.pid, 0);
        const int killAfter = std::uniform_int_distribution<int>(1, 300)(random);
        std::string line;
        long long last = 0;
        for (int seen = 0; seen < killAfter && readLine(c.out, line); ++seen) last = std::atoll(line.c_str() + 4);
        kill(c.pid, SIGKILL);
        // What it printed before it died counts as acknowledged too.
        while (readLine(c.out, line))
            if (line.rfind("ack ", 0) == 0) last = std::atoll(line.c_str() + 4);
        close(c.out);
        EXPECT_EQ(exitCodeOf(c.pid), -1) << "killed, not ended";
        ASSERT_GT(last, 0);

        const Balance now = stored(path);
        const Balance acked = afterChanges(state, last), next = afterChanges(state, last + 1);
        ASSERT_TRUE(now == acked || now == next)
            << "after ack " << last << ": stored " << now.points << " BP, " << now.cases << " cases; acknowledged "
            << acked.points << " BP, " << acked.cases << " cases";
        EXPECT_TRUE(movedAside(dir.path()).empty());
        state = now;
    }
}

// Many processes open a store that does not exist yet at the same moment,
// each setting its own key: every set that said it saved is in the file,
// none fails, and no store is moved aside.
TEST(Concurrency, FirstOpensOfANewStoreAtOnceLoseNothing) {
    const int rounds = trials(10), writers = 6;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        testutil::TempDir dir;
        const std::string path = dir.file("prefs.sqlite");
        const std::string start = std::to_string(nowMs() + 60);
        std::vector<Child> children;
        for (int w = 0; w < writers; ++w) children.push_back(spawn({"set", path, "writer" + std::to_string(w), start}));
        for (int w = 0; w < writers; ++w) {
            EXPECT_EQ(exitCodeOf(children[static_cast<std::size_t>(w)].pid), 0) << "writer " << w;
            close(children[static_cast<std::size_t>(w)].out);
        }
        auto s = prefs::PreferenceStore::open(path);
        for (int w = 0; w < writers; ++w) EXPECT_EQ(s->getInt("writer" + std::to_string(w)), 1) << "writer " << w;
        EXPECT_TRUE(movedAside(dir.path()).empty());
    }
}

// The same on a file that is not a store: it is moved aside once, with its
// bytes, and every writer's key lands in the one fresh store.
TEST(Concurrency, OpensOfABrokenFileAtOnceMoveItAsideOnce) {
    const int rounds = trials(5), writers = 6;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        testutil::TempDir dir;
        const std::string path = dir.file("prefs.sqlite");
        const std::string junk(8192, 'j');
        { std::FILE* f = std::fopen(path.c_str(), "wb"); std::fwrite(junk.data(), 1, junk.size(), f); std::fclose(f); }
        const std::string start = std::to_string(nowMs() + 60);
        std::vector<Child> children;
        for (int w = 0; w < writers; ++w) children.push_back(spawn({"set", path, "writer" + std::to_string(w), start}));
        for (int w = 0; w < writers; ++w) {
            EXPECT_EQ(exitCodeOf(children[static_cast<std::size_t>(w)].pid), 0) << "writer " << w;
            close(children[static_cast<std::size_t>(w)].out);
        }
        auto s = prefs::PreferenceStore::open(path);
        for (int w = 0; w < writers; ++w) EXPECT_EQ(s->getInt("writer" + std::to_string(w)), 1) << "writer " << w;
        const auto aside = movedAside(dir.path());
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(std::filesystem::file_size(aside[0]), junk.size());
    }
}
