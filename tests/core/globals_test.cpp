#include "core/Globals.h"
#include "core/PrefKeys.h"
#include "tests/common/GlobalsGuard.h"
#include "tests/core/Isolation.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace core::keys;

namespace {

class GlobalsTest : public ::testing::Test {
protected:
    std::unique_ptr<prefs::PreferenceStore> reopen() {
        return prefs::PreferenceStore::open(iso_.storePath());
    }

    testutil::GlobalsGuard globals_;
    testutil::Isolated iso_;
};

}  // namespace

TEST_F(GlobalsTest, LoadSavedSeedsAnEmptyStoreAndSavesIt) {
    iso_.installFileStore();
    Globals::loadSaved();
    EXPECT_EQ(Globals::points, 0);
    EXPECT_EQ(Globals::CasesI_count, 1);
    EXPECT_EQ(Globals::CasesII_count, 1);
    EXPECT_EQ(Globals::CasesIII_count, 1);
    EXPECT_EQ(Globals::CasesIV_count, 1);
    EXPECT_FALSE(Globals::AutoR);

    auto saved = reopen();
    const std::pair<const char*, int> expected[] = {
        {kBpoints, 0}, {kCasesI_count, 1}, {kCasesII_count, 1}, {kCasesIII_count, 1}, {kCasesIV_count, 1}};
    for (const auto& [key, value] : expected) {
        EXPECT_TRUE(saved->hasKey(key)) << key;
        // The default of -1 differs from each expected value, so a missing key cannot pass for a
        // stored 0.
        EXPECT_EQ(saved->getInt(key, -1), value) << key;
    }
    EXPECT_EQ(saved->getString(kNickname), "player");
    EXPECT_FALSE(saved->hasKey(kEnableAutoR));  // read, not seeded
}

TEST_F(GlobalsTest, LoadSavedKeepsStoredValuesAndReadsAutoRestart) {
    prefs::PreferenceStore& s = iso_.installFileStore();
    s.setInt(kBpoints, 250);
    s.setInt(kCasesI_count, 0);
    s.setInt(kCasesIII_count, 7);
    s.setString(kNickname, "kept");
    // Only a stored 1 turns the flag on; 2 counts as off, just like 0. The three loads also show
    // that repeated loading leaves the other stored values alone.
    for (auto [stored, expected] : {std::pair{1, true}, std::pair{2, false}, std::pair{0, false}}) {
        s.setInt(kEnableAutoR, stored);
        Globals::loadSaved();
        EXPECT_EQ(Globals::AutoR, expected) << stored;
    }
    EXPECT_EQ(Globals::points, 250);
    EXPECT_EQ(Globals::CasesI_count, 0);
    // This key was not stored above, so loadSaved seeds it with 1, while the stored 0 for the
    // first case type is kept and not seeded again.
    EXPECT_EQ(Globals::CasesII_count, 1);
    EXPECT_EQ(Globals::CasesIII_count, 7);
    EXPECT_EQ(s.getString(kNickname), "kept");
}

TEST_F(GlobalsTest, EveryReceiveAndSpendWritesAndSavesAtOnce) {
    iso_.installFileStore();
    Globals::loadSaved();
    struct Op {
        const char* name;
        void (*call)(int);
        const char* key;
        int* field;
        int delta;  // per unit of the argument
    };
    const Op ops[] = {
        {"receivePoints", Globals::receivePoints, kBpoints, &Globals::points, 1},
        {"spendPoints", Globals::spendPoints, kBpoints, &Globals::points, -1},
        {"receiveCasesI", Globals::receiveCasesI, kCasesI_count, &Globals::CasesI_count, 1},
        {"spendCasesI", Globals::spendCasesI, kCasesI_count, &Globals::CasesI_count, -1},
        {"receiveCasesII", Globals::receiveCasesII, kCasesII_count, &Globals::CasesII_count, 1},
        {"spendCasesII", Globals::spendCasesII, kCasesII_count, &Globals::CasesII_count, -1},
        {"receiveCasesIII", Globals::receiveCasesIII, kCasesIII_count, &Globals::CasesIII_count, 1},
        {"spendCasesIII", Globals::spendCasesIII, kCasesIII_count, &Globals::CasesIII_count, -1},
        {"receiveCasesIV", Globals::receiveCasesIV, kCasesIV_count, &Globals::CasesIV_count, 1},
        {"spendCasesIV", Globals::spendCasesIV, kCasesIV_count, &Globals::CasesIV_count, -1},
    };
    for (const Op& op : ops) {
        SCOPED_TRACE(op.name);
        // Read anew for each operation because neighbouring rows share a field: points go 0 to 5
        // and back to 0, the first case count 1 to 6 and back to 1.
        int before = *op.field;
        op.call(5);
        EXPECT_EQ(*op.field, before + 5 * op.delta);
        EXPECT_EQ(reopen()->getInt(op.key, -999), *op.field);  // on disk, not only in memory
    }
}

TEST_F(GlobalsTest, SpendingMoreThanTheBalanceGoesNegative) {
    iso_.installFileStore();
    Globals::loadSaved();
    Globals::receivePoints(30);
    Globals::spendPoints(100);
    // Nothing clamps the balance: 0 + 30 - 100 = -70. The second loadSaved must keep the negative
    // value too and not seed it afresh.
    EXPECT_EQ(Globals::points, -70);
    EXPECT_EQ(reopen()->getInt(kBpoints), -70);
    Globals::loadSaved();
    EXPECT_EQ(Globals::points, -70);
}

TEST_F(GlobalsTest, AKillRightAfterBuyingACaseKeepsTheNewBalance) {
    iso_.installFileStore();
    Globals::loadSaved();
    Globals::receivePoints(500);
    // The child works on its own copy of memory, so its purchase can reach the parent only through
    // the file.
    pid_t pid = fork();
    if (pid == 0) {
        // The shop's purchase: pay, receive the case, and die at once.
        Globals::spendPoints(120);
        Globals::receiveCasesII(1);
        // SIGKILL cannot be caught and runs no destructors or exit handlers, so nothing gets a
        // late chance to save.
        raise(SIGKILL);
        _exit(1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // Proves that the child died by the signal and did not reach _exit(1).
    ASSERT_TRUE(WIFSIGNALED(status));
    auto saved = reopen();
    // 500 - 120 = 380 points, and the seeded case plus the bought one makes 2.
    EXPECT_EQ(saved->getInt(kBpoints), 380);
    EXPECT_EQ(saved->getInt(kCasesII_count), 2);
}
