// A save must be on disk when it returns: a child process saves, we SIGKILL
// it at once and read the file back.
#include "platform/prefs/PreferenceStore.h"

#include "tests/common/TempDir.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace {

// Runs the helper, waits for its "saved" line, kills it with SIGKILL.
// Returns false when the child did not get that far.
bool runAndKill(const std::string& store, int round) {
    int out[2];
    if (pipe(out) != 0) return false;
    pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        std::string r = std::to_string(round);
        execl(PREFS_KILL_HELPER, PREFS_KILL_HELPER, store.c_str(), r.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    std::string line;
    char c;
    while (line.size() < 16 && read(out[0], &c, 1) == 1 && c != '\n') line += c;
    close(out[0]);
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    return line == "saved" && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

}  // namespace

TEST(Durability, KillRightAfterSaveLosesNothing) {
    testutil::TempDir dir;
    std::string path = dir.file("prefs.sqlite");
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(runAndKill(path, round));
        auto s = prefs::PreferenceStore::open(path);
        EXPECT_EQ(s->getInt("bpoints"), 100 * round);
        EXPECT_EQ(s->getFloat("bhop_blocks"), 12.5f + static_cast<float>(round));
        std::vector<int> slots = s->getIntArray("knives_slotsID");
        ASSERT_EQ(slots.size(), 50u);
        EXPECT_EQ(slots[0], round);
        EXPECT_FALSE(s->hasKey("unsaved"));
    }
}
