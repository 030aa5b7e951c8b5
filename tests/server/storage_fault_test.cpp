// The server's storage under disk faults (tests/common/FaultyVfs.h): writes
// fail with SQLite's error and an error line, nothing committed before is
// lost, nothing half-written stays, and the server keeps answering.
#include "platform/engine/Log.h"
#include "platform/http/HttpClient.h"
#include "server/Storage.h"
#include "tests/common/FaultyVfs.h"
#include "tests/common/StorageFaults.h"
#include "tests/server/TestServer.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>

namespace {

// Makes SQLite's file access fail on demand and checks what the storage and the whole server do
// meanwhile and afterwards. The tests commit or open normally, arm a fault on the shared
// FaultyVfs, try to write, clear the fault and then look at what is left. The order matters:
// set-up must be finished before the fault is armed, and the fault cleared before the checks that
// need a working disk.
std::int64_t rows(server::Storage& s) { return server::sqlInt(s.execute("SELECT count(*) FROM t").rows.at(0).at(0)); }

// Writes keys from and from + 1 in one transaction and returns true only if both inserts and the
// commit worked. A count that is off by one row would therefore show half a transaction.
bool insertTwo(server::Storage& s, int from) {
    return s.transaction([&](server::Storage& db) {
        return db.execute("INSERT INTO t VALUES (?, ?)", {std::int64_t{from}, std::string(500, 'a')}).ok &&
               db.execute("INSERT INTO t VALUES (?, ?)", {std::int64_t{from + 1}, std::string(500, 'b')}).ok;
    });
}

// The faults live in an object reached through get(), not in the fixture. TearDown clears them
// even when an ASSERT leaves a test early, so they do not reach the next one.
class StorageFaults : public ::testing::Test {
protected:
    void TearDown() override { vfs_.clear(); }
    testutil::FaultyVfs& vfs_ = testutil::FaultyVfs::get();
};

}  // namespace

TEST_F(StorageFaults, FailedWritesAreErrorsAndLoseNothingCommitted) {
    for (const testutil::DiskFault& c : testutil::failingWrites(1)) {
        SCOPED_TRACE(c.what);
        testutil::TempFolder folder;
        const std::string path = (folder.path() / "server.sqlite3").string();
        std::string error;
        auto s = server::openSqliteStorage(path, error);
        ASSERT_TRUE(s) << error;
        ASSERT_TRUE(s->execute("CREATE TABLE t (n INTEGER PRIMARY KEY, v TEXT)").ok);
        for (int i = 0; i < 20; i += 2) ASSERT_TRUE(insertTwo(*s, i));  // acknowledged: 20 rows

        c.arm(vfs_);
        engine::log::Capture log;
        EXPECT_FALSE(insertTwo(*s, 100));
        const server::SqlResult single = s->execute("INSERT INTO t VALUES (200, 'x')");
        EXPECT_FALSE(single.ok);
        EXPECT_FALSE(single.error.empty());
        EXPECT_TRUE(log.contains("storage: " + path)) << log.text();
        EXPECT_GT(vfs_.faultsHit(), 0);
        vfs_.clear();

        EXPECT_EQ(rows(*s), 20) << "the open connection";
        s.reset();
        auto reopened = server::openSqliteStorage(path, error);
        ASSERT_TRUE(reopened) << error;
        EXPECT_EQ(rows(*reopened), 20) << "after a restart: everything committed, nothing half-written";
        EXPECT_TRUE(insertTwo(*reopened, 100)) << "writes work again";
    }
}

// A folder where no new file can be made: the database cannot start, with
// a clear error, and nothing is moved aside or left behind as if broken.
TEST_F(StorageFaults, AReadOnlyFolderIsAClearErrorAtOpen) {
    testutil::TempFolder folder;
    const auto path = folder.path() / "server.sqlite3";
    vfs_.refuseNewFiles();
    std::string error;
    auto s = server::openSqliteStorage(path.string(), error);
    vfs_.clear();
    EXPECT_FALSE(s);
    EXPECT_NE(error.find(path.string()), std::string::npos) << error;
    for (const auto& aside : testutil::movedAsideFiles(folder.path())) ADD_FAILURE() << "moved aside: " << aside;
}

// While the disk is full the server still answers what needs no writing.
TEST_F(StorageFaults, TheServerKeepsAnsweringOtherRoutes) {
    testutil::TestServer server;
    ASSERT_TRUE(server.started());
    // The server's own storage, so the fault hits the database that the running server uses.
    server::Storage& storage = *server.modules().storage();
    ASSERT_TRUE(storage.execute("CREATE TABLE t (n INTEGER PRIMARY KEY, v TEXT)").ok);
    vfs_.failWrites(SQLITE_FULL);
    // Proves that writes do fail at this point; without it the two answers below would show
    // nothing about a full disk.
    EXPECT_FALSE(insertTwo(storage, 1));
    http::Client client;
    auto health = client.get(server.url("/health"));
    ASSERT_TRUE(client.wait(*health, 20.0));
    EXPECT_EQ(health->status(), 200) << health->error();
    auto config = client.get(server.configUrl());
    ASSERT_TRUE(client.wait(*config, 20.0));
    EXPECT_TRUE(config->ok()) << config->error();
    vfs_.clear();
    EXPECT_TRUE(insertTwo(storage, 1));
}
