// Every balance or inventory change is on disk when the handler returns: a
// child process buys, sells or opens a case, and is killed with SIGKILL at
// once; the store file read back holds the change.
#include "core/PrefKeys.h"
#include "economy/EconomyRules.h"
#include "economy/EconomySceneData.h"
#include "platform/prefs/PreferenceStore.h"
#include "tests/common/TempDir.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

using namespace core::keys;

namespace {

// The helper prints "done" through the pipe once its action is finished; this process then kills
// it. True means both happened.
bool runAndKill(const std::string& store, const std::string& action) {
    int out[2];
    if (pipe(out) != 0) return false;
    pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        execl(ECONOMY_KILL_HELPER, ECONOMY_KILL_HELPER, store.c_str(), action.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    // The parent must drop its own write end, or reading would never reach end of file if the
    // helper died without printing.
    close(out[1]);
    std::string line;
    char c;
    while (line.size() < 16 && read(out[0], &c, 1) == 1 && c != '\n') line += c;
    close(out[0]);
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    // Death by SIGKILL shows the helper was still running, so no orderly exit could have saved the
    // change.
    return line == "done" && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

std::vector<int> padded(std::vector<int> v) {
    v.resize(50, 0);
    return v;
}

}  // namespace

// The expected values follow from a start of 1000 points, one case and items 1, 4 and 9. Buying
// leaves 550 points and 6 cases, selling removes item 9, and the drop uses the case and adds item
// 8.
TEST(EconomyDurability, KillRightAfterAPurchaseASaleOrADropKeepsIt) {
    struct Case {
        const char* action;
        int bp, knifeCases, count;
        std::vector<int> slots;
    };
    const int salePrice = economy::CountCost(economy::defaultClassCostValues(), 9, 0);
    const Case cases[] = {
        {"buy", 1000 - 450, 1 + 5, 3, padded({1, 4, 9})},
        {"sell", 1000 + salePrice, 1, 2, padded({1, 4})},
        {"drop", 1000, 0, 4, padded({1, 4, 9, 8})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        testutil::TempDir dir;
        const std::string path = dir.file("prefs.sqlite");
        ASSERT_TRUE(runAndKill(path, c.action));
        // The store is opened anew after the helper is dead, so the values come from the file.
        auto s = prefs::PreferenceStore::open(path);
        EXPECT_EQ(s->getInt(kBpoints), c.bp);
        EXPECT_EQ(s->getInt(kCasesI_count), c.knifeCases);
        EXPECT_EQ(s->getInt(kInvKnivesCount), c.count);
        EXPECT_EQ(s->getIntArray(kKnivesSlotsID), c.slots);
    }
}
