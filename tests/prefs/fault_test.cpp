// The store under disk faults (tests/common/FaultyVfs.h): a full disk, a
// failing disk before or in the middle of a transaction, a read-only folder
// and a locked file. Each time: save() says it failed and why, the game
// keeps its values in memory, what was saved before is intact, and the next
// save after the fault writes everything.
#include "platform/prefs/PreferenceStore.h"

#include "platform/engine/Log.h"
#include "tests/common/FaultyVfs.h"
#include "tests/common/StorageFaults.h"
#include "tests/common/TempDir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <vector>

using prefs::PreferenceStore;

namespace {

class StoreFaults : public ::testing::Test {
protected:
    void TearDown() override { vfs_.clear(); }
    bool noneMovedAside() const { return testutil::movedAsideFiles(dir_.path()).empty(); }
    testutil::FaultyVfs& vfs_ = testutil::FaultyVfs::get();
    testutil::TempDir dir_;
    std::string path_ = dir_.file("prefs.sqlite");
};

}  // namespace

TEST_F(StoreFaults, AFailedSaveLosesNothingAndTheNextOneWritesEverything) {
    // The store syncs at each commit and makes a new journal for each
    // transaction: a failing sync and a folder that takes no new file fail
    // its saves too.
    std::vector<testutil::DiskFault> cases = testutil::failingWrites(3);
    cases.push_back({"sync fails", [](testutil::FaultyVfs& v) { v.failSyncs(SQLITE_IOERR_FSYNC); }});
    cases.push_back({"read-only folder", [](testutil::FaultyVfs& v) { v.refuseNewFiles(); }});
    for (const testutil::DiskFault& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(path_);
        auto game = PreferenceStore::open(path_);
        game->setInt("bpoints", 100);
        for (int i = 0; i < 50; ++i) game->setString("skin" + std::to_string(i), std::string(300, 's'));
        ASSERT_TRUE(game->save());  // acknowledged

        c.arm(vfs_);
        engine::log::Capture log;
        game->setInt("bpoints", 250);
        for (int i = 0; i < 50; ++i) game->setString("skin" + std::to_string(i), std::string(300, 't'));
        EXPECT_FALSE(game->save());
        EXPECT_FALSE(game->lastSaveError().empty());
        EXPECT_TRUE(game->hasUnsavedChanges());
        EXPECT_TRUE(log.contains("could not be saved")) << log.text();
        EXPECT_EQ(game->getInt("bpoints"), 250) << "the game plays on with its values";
        EXPECT_GT(vfs_.faultsHit(), 0);
        vfs_.clear();

        {
            auto reread = PreferenceStore::open(path_);
            EXPECT_EQ(reread->getInt("bpoints"), 100) << "the acknowledged value, whole";
            EXPECT_EQ(reread->getString("skin49"), std::string(300, 's'));
        }
        EXPECT_TRUE(game->save());
        EXPECT_FALSE(game->hasUnsavedChanges());
        EXPECT_TRUE(game->lastSaveError().empty());
        auto reread = PreferenceStore::open(path_);
        EXPECT_EQ(reread->getInt("bpoints"), 250);
        EXPECT_EQ(reread->getString("skin49"), std::string(300, 't'));
        EXPECT_TRUE(noneMovedAside());
    }
}

// A store created while the disk is full cannot be opened: the game plays
// in memory, every save says so, and the file is not taken for a broken one.
TEST_F(StoreFaults, ANewStoreOnAFullDiskPlaysInMemoryAndIsNotMovedAside) {
    vfs_.failWrites(SQLITE_FULL);
    engine::log::Capture log;
    auto s = PreferenceStore::open(path_);
    EXPECT_FALSE(s->isOpen());
    EXPECT_FALSE(s->openError().empty());
    EXPECT_EQ(log.text().find("not an error"), std::string::npos) << log.text();
    s->setInt("bpoints", 5);
    EXPECT_EQ(s->getInt("bpoints"), 5);
    EXPECT_FALSE(s->save());
    vfs_.clear();
    EXPECT_TRUE(noneMovedAside());
    auto later = PreferenceStore::open(path_);
    EXPECT_TRUE(later->isOpen());
}

// Another process holds the file locked past the wait: the save fails and
// keeps its changes; once the lock is gone the next save writes them.
TEST_F(StoreFaults, ALockedFileFailsTheSaveUntilTheLockGoes) {
    auto game = PreferenceStore::open(path_);
    game->setInt("bpoints", 1);
    ASSERT_TRUE(game->save());

    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path_.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    game->setInt("bpoints", 2);
    EXPECT_FALSE(game->save());  // waits out the busy time-out (5 s)
    EXPECT_NE(game->lastSaveError().find("locked"), std::string::npos) << game->lastSaveError();
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);

    EXPECT_TRUE(game->save());
    EXPECT_EQ(PreferenceStore::open(path_)->getInt("bpoints"), 2);
}

// A store file that can only be read: its values are there to play with,
// saves fail and say so, and the file is left as it is.
TEST_F(StoreFaults, AReadOnlyFileIsReadButNotWritten) {
    {
        auto s = PreferenceStore::open(path_);
        s->setInt("bpoints", 40);
        ASSERT_TRUE(s->save());
    }
    vfs_.readOnlyFiles();
    auto game = PreferenceStore::open(path_);
    EXPECT_TRUE(game->isOpen());
    EXPECT_EQ(game->getInt("bpoints"), 40);
    game->setInt("bpoints", 45);
    EXPECT_FALSE(game->save());
    EXPECT_NE(game->lastSaveError().find("readonly"), std::string::npos) << game->lastSaveError();
    EXPECT_TRUE(game->hasUnsavedChanges());
    vfs_.clear();
    EXPECT_EQ(PreferenceStore::open(path_)->getInt("bpoints"), 40);
    EXPECT_TRUE(noneMovedAside());

    // A new file that can only be read cannot become a store: in memory.
    std::filesystem::remove(path_);
    { std::FILE* f = std::fopen(path_.c_str(), "wb"); std::fclose(f); }
    vfs_.readOnlyFiles();
    auto fresh = PreferenceStore::open(path_);
    EXPECT_FALSE(fresh->isOpen());
    EXPECT_NE(fresh->openError().find("read"), std::string::npos) << fresh->openError();
    vfs_.clear();
    EXPECT_TRUE(noneMovedAside());
}
