// The shared storage on a real SQLite file.
#include "server/Storage.h"

#include "platform/engine/Log.h"
#include "server/ServerModules.h"
#include "tests/server/TestServer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

namespace {

// Each test gets its own temporary folder, so calling open() twice in one test reaches the same
// database file, while two tests never meet on one.
class StorageTest : public ::testing::Test {
protected:
    // A failed open is recorded with the server's error text. It uses EXPECT because gtest's fatal
    // ASSERT cannot be used in a function that returns a value.
    std::unique_ptr<server::Storage> open() {
        std::string error;
        auto s = server::openSqliteStorage((folder_.path() / "server.sqlite3").string(), error);
        EXPECT_TRUE(s) << error;
        return s;
    }
    testutil::TempFolder folder_;
};

TEST_F(StorageTest, UsesWalAndKeepsDataAcrossReopen) {
    {
        // The inner scope destroys this storage before the second open(), so the row read below
        // has to come from the file and not from a live connection.
        auto s = open();
        EXPECT_EQ(server::sqlText(s->execute("PRAGMA journal_mode").rows[0][0]), "wal");
        ASSERT_TRUE(s->execute("CREATE TABLE t (k TEXT PRIMARY KEY, v)").ok);
        ASSERT_TRUE(s->execute("INSERT INTO t VALUES (?, ?)", {std::string("a"), std::int64_t{7}}).ok);
    }
    auto s = open();
    auto r = s->execute("SELECT v FROM t WHERE k = ?", {std::string("a")});
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_EQ(r.rows.size(), 1u);
    EXPECT_EQ(server::sqlInt(r.rows[0][0]), 7);
}

TEST_F(StorageTest, ValuesAreBoundNeverPastedIntoTheStatement) {
    auto s = open();
    ASSERT_TRUE(s->execute("CREATE TABLE t (name TEXT)").ok);
    // Pasted between quotes, this text would close the literal and the bracket, run the DROP and
    // comment out the rest. Bound as a value it is just a string, and comes back unchanged.
    const std::string hostile = "x'); DROP TABLE t; --";
    ASSERT_TRUE(s->execute("INSERT INTO t VALUES (?)", {hostile}).ok);
    auto r = s->execute("SELECT name FROM t");
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(server::sqlText(r.rows.at(0).at(0)), hostile);

    EXPECT_FALSE(s->execute("SELECT 1; DROP TABLE t").ok) << "one statement at a time";
    // SQLite itself reads an unbound placeholder as NULL, so this refusal has to come from the
    // storage layer, which compares the values given with the placeholders.
    EXPECT_FALSE(s->execute("SELECT ?", {}).ok) << "every placeholder needs a value";
    EXPECT_FALSE(s->execute("SELECT * FROM nowhere").ok);
    EXPECT_TRUE(s->execute("SELECT name FROM t").ok) << "the table survived";
}

TEST_F(StorageTest, TransactionsCommitOrRollBackAsAWhole) {
    auto s = open();
    ASSERT_TRUE(s->execute("CREATE TABLE t (n INTEGER)").ok);
    // The callback's result decides the outcome: false undoes the insert although the statement
    // itself worked, and transaction() hands the false on.
    EXPECT_FALSE(s->transaction([](server::Storage& db) {
        db.execute("INSERT INTO t VALUES (1)");
        return false;
    }));
    EXPECT_TRUE(s->transaction([](server::Storage& db) { return db.execute("INSERT INTO t VALUES (2)").ok; }));
    auto r = s->execute("SELECT n FROM t");
    // One row holding 2 shows both halves: the 1 was rolled back, and the rollback left the
    // storage fit for the next transaction.
    ASSERT_EQ(r.rows.size(), 1u);
    EXPECT_EQ(server::sqlInt(r.rows[0][0]), 2);
}

TEST_F(StorageTest, MigrationsApplyEachStepOnce) {
    // The steps have no IF NOT EXISTS, so running one twice would fail. A repeated migrate() that
    // succeeds therefore proves that the step was skipped.
    const std::vector<std::string> v1 = {"CREATE TABLE a (x)"};
    const std::vector<std::string> v2 = {"CREATE TABLE a (x)", "CREATE TABLE b (y)"};
    std::string error;
    {
        auto s = open();
        ASSERT_TRUE(s->migrate("mod", v1, error)) << error;
        ASSERT_TRUE(s->migrate("mod", v1, error)) << "already applied: " << error;
    }
    // After the reopen only the file can tell which steps have run. Step 1 must be skipped and
    // step 2 applied, or v2 would fail on table a.
    auto s = open();
    ASSERT_TRUE(s->migrate("mod", v2, error)) << error;
    EXPECT_TRUE(s->execute("SELECT y FROM b").ok);
    // Steps 1 and 2 are already in place, so the bad third one is the first to run. The error
    // counts steps from one.
    EXPECT_FALSE(s->migrate("mod", {"CREATE TABLE a (x)", "CREATE TABLE b (y)", "NOT SQL"}, error));
    EXPECT_NE(error.find("step 3"), std::string::npos) << error;
}

TEST_F(StorageTest, ManyThreadsShareOneStorage) {
    auto s = open();
    ASSERT_TRUE(s->execute("CREATE TABLE t (n INTEGER)").ok);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            // Results are not checked in the threads. An insert that was refused or lost shows up
            // in the count instead: 4 threads with 50 rows each must give 200.
            for (int i = 0; i < 50; ++i) s->execute("INSERT INTO t VALUES (?)", {std::int64_t{i}});
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(server::sqlInt(s->execute("SELECT COUNT(*) FROM t").rows[0][0]), 200);
}

std::string readAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Finds databases that were moved aside. The -wal and -shm companions may carry the same prefix
// and are left out, so one moved database counts as one.
std::vector<std::filesystem::path> movedAside(const std::filesystem::path& dir) {
    std::vector<std::filesystem::path> out;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        if (name.rfind("server.sqlite3.unreadable-", 0) == 0 && name.find("-wal") == std::string::npos &&
            name.find("-shm") == std::string::npos)
            out.push_back(e.path());
    }
    return out;
}

// A database with a few pages of rows, closed cleanly (no WAL left over).
void someDatabase(const std::filesystem::path& path) {
    std::string error;
    auto s = server::openSqliteStorage(path.string(), error);
    // ASSERT leaves only this helper. The calling test is marked as failed but carries on.
    ASSERT_TRUE(s) << error;
    ASSERT_TRUE(s->execute("CREATE TABLE t (k TEXT PRIMARY KEY, v TEXT)").ok);
    for (int i = 0; i < 300; ++i)
        ASSERT_TRUE(s->execute("INSERT INTO t VALUES (?, ?)", {std::to_string(i), std::string(200, 'v')}).ok);
}

// A broken file is moved aside with its bytes and a fresh database starts,
// with an error line naming both files; a broken database never stops the
// server from starting.
TEST_F(StorageTest, ABrokenFileIsMovedAsideAndAFreshDatabaseStarts) {
    struct Case {
        const char* what;
        std::function<void(const std::filesystem::path&)> make;
    };
    const Case cases[] = {
        {"text", [](const std::filesystem::path& p) { std::ofstream(p) << "not a database, but someone's data"; }},
        {"truncated",
         [](const std::filesystem::path& p) {
             someDatabase(p);
             // Half the size plus 100 bytes cuts inside a page: the header at the front survives
             // while later pages are gone.
             std::filesystem::resize_file(p, std::filesystem::file_size(p) / 2 + 100);
         }},
        {"scribbled",
         [](const std::filesystem::path& p) {
             someDatabase(p);
             std::string bytes = readAll(p);
             // The first 4096 bytes, with SQLite's header, stay intact, so the file still looks
             // like a database. The rest becomes a pattern of 0, 7, 14 and so on.
             for (std::size_t i = 4096; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
             std::ofstream(p, std::ios::binary) << bytes;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A folder for each case, because the count of files moved aside must be exactly one.
        testutil::TempFolder folder;
        const auto path = folder.path() / "server.sqlite3";
        c.make(path);
        // Read before the open, which moves the file away from this path.
        const std::string original = readAll(path);

        engine::log::Capture log;
        std::string error;
        auto s = server::openSqliteStorage(path.string(), error);
        ASSERT_TRUE(s) << error;
        const auto aside = movedAside(folder.path());
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(readAll(aside[0]), original);
        EXPECT_TRUE(log.contains("moved it to " + aside[0].string())) << log.text();
        ASSERT_TRUE(s->execute("CREATE TABLE fresh (n INTEGER)").ok);
        EXPECT_TRUE(s->execute("INSERT INTO fresh VALUES (1)").ok);
        // Closing makes SQLite finish its writes to the fresh database, so the moved file is
        // compared once more after that.
        s.reset();
        EXPECT_EQ(readAll(aside[0]), original) << "never written again";
    }
}

TEST(StorageServer, StartsOverABrokenDatabase) {
    testutil::TempFolder data;
    // The temporary stream closes at the end of this statement, so all 10000 bytes are on disk
    // before the server starts.
    std::ofstream(data.path() / "server.sqlite3") << std::string(10000, 'g');
    server::ServerModules modules;
    server::ServerOptions options;
    options.dataDir = data.path().string();
    options.port = 0;
    std::string error;
    EXPECT_TRUE(modules.start(options, error)) << error;
    EXPECT_EQ(movedAside(data.path()).size(), 1u);
}

// Pages written over while the server runs are found by the check at the
// next start (errors that statements meet on the way are logged too: see
// the fault tests).
TEST_F(StorageTest, DamageWhileRunningIsFoundAtTheNextStart) {
    const auto path = folder_.path() / "server.sqlite3";
    {
        auto s = open();
        ASSERT_TRUE(s->execute("CREATE TABLE t (k TEXT PRIMARY KEY, v TEXT)").ok);
        for (int i = 0; i < 300; ++i)
            ASSERT_TRUE(s->execute("INSERT INTO t VALUES (?, ?)", {std::to_string(i), std::string(200, 'v')}).ok);
        // Moves the rows from the WAL into the main file and empties the WAL. Otherwise pages
        // still in the WAL could hide the junk written below.
        ASSERT_TRUE(s->execute("PRAGMA wal_checkpoint(TRUNCATE)").ok);
        // Opening for both reading and writing keeps the content; writing alone would empty the
        // file. The stream is destroyed before the storage, so the junk is flushed first.
        std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(4096 * 2);
        const std::string junk(4096 * 4, '\x5a');
        f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
    }
    engine::log::Capture log;
    auto again = open();
    ASSERT_TRUE(again);
    EXPECT_TRUE(log.contains("moved it to")) << log.text();
    EXPECT_EQ(movedAside(folder_.path()).size(), 1u);
    // Creating t again works only if the old table is gone, which shows that the damaged file was
    // not reused.
    EXPECT_TRUE(again->execute("CREATE TABLE t (k TEXT PRIMARY KEY, v TEXT)").ok) << "a fresh database";
}

}  // namespace
