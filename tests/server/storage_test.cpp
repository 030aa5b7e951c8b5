// The shared storage on a real SQLite file.
#include "server/Storage.h"
#include "tests/server/TestServer.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

class StorageTest : public ::testing::Test {
protected:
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
    const std::string hostile = "x'); DROP TABLE t; --";
    ASSERT_TRUE(s->execute("INSERT INTO t VALUES (?)", {hostile}).ok);
    auto r = s->execute("SELECT name FROM t");
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(server::sqlText(r.rows.at(0).at(0)), hostile);

    EXPECT_FALSE(s->execute("SELECT 1; DROP TABLE t").ok) << "one statement at a time";
    EXPECT_FALSE(s->execute("SELECT ?", {}).ok) << "every placeholder needs a value";
    EXPECT_FALSE(s->execute("SELECT * FROM nowhere").ok);
    EXPECT_TRUE(s->execute("SELECT name FROM t").ok) << "the table survived";
}

TEST_F(StorageTest, TransactionsCommitOrRollBackAsAWhole) {
    auto s = open();
    ASSERT_TRUE(s->execute("CREATE TABLE t (n INTEGER)").ok);
    EXPECT_FALSE(s->transaction([](server::Storage& db) {
        db.execute("INSERT INTO t VALUES (1)");
        return false;
    }));
    EXPECT_TRUE(s->transaction([](server::Storage& db) { return db.execute("INSERT INTO t VALUES (2)").ok; }));
    auto r = s->execute("SELECT n FROM t");
    ASSERT_EQ(r.rows.size(), 1u);
    EXPECT_EQ(server::sqlInt(r.rows[0][0]), 2);
}

TEST_F(StorageTest, MigrationsApplyEachStepOnce) {
    const std::vector<std::string> v1 = {"CREATE TABLE a (x)"};
    const std::vector<std::string> v2 = {"CREATE TABLE a (x)", "CREATE TABLE b (y)"};
    std::string error;
    {
        auto s = open();
        ASSERT_TRUE(s->migrate("mod", v1, error)) << error;
        ASSERT_TRUE(s->migrate("mod", v1, error)) << "already applied: " << error;
    }
    auto s = open();
    ASSERT_TRUE(s->migrate("mod", v2, error)) << error;
    EXPECT_TRUE(s->execute("SELECT y FROM b").ok);
    EXPECT_FALSE(s->migrate("mod", {"CREATE TABLE a (x)", "CREATE TABLE b (y)", "NOT SQL"}, error));
    EXPECT_NE(error.find("step 3"), std::string::npos) << error;
}

TEST_F(StorageTest, ManyThreadsShareOneStorage) {
    auto s = open();
    ASSERT_TRUE(s->execute("CREATE TABLE t (n INTEGER)").ok);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 50; ++i) s->execute("INSERT INTO t VALUES (?)", {std::int64_t{i}});
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(server::sqlInt(s->execute("SELECT COUNT(*) FROM t").rows[0][0]), 200);
}

TEST_F(StorageTest, AFileThatIsNoDatabaseIsRefusedAndLeftAlone) {
    const auto path = folder_.path() / "server.sqlite3";
    std::ofstream(path) << "not a database, but someone's data";
    std::string error;
    EXPECT_FALSE(server::openSqliteStorage(path.string(), error));
    EXPECT_FALSE(error.empty());
    std::ifstream in(path);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "not a database, but someone's data");
}

}  // namespace
