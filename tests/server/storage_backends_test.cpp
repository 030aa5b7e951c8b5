// What the modules rely on from storage, on both backends: a real SQLite
// file and a real PostgreSQL server (skipped, with the reason, when the
// PostgreSQL programs are not installed).
#include "server/PostgresStorage.h"
#include "server/Storage.h"
#include "tests/common/PostgresCluster.h"
#include "tests/common/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

namespace {

// Runs the same storage tests once on SQLite and once on PostgreSQL, through the common
// server::Storage interface, so that both backends must give the same answers. SetUp opens a
// database for each test, and the bodies then create their own tables and check binding, upserts,
// transactions, migrations and concurrent writers. A last test needs no database: it checks the
// text rewriting that turns the shared SQL into PostgreSQL's.
enum class Backend { Sqlite, Postgres };

// The parameter chooses the backend. Tests reuse table names such as t, so each one needs a
// database of its own: a file in its own folder, or a newly numbered name in the shared cluster.
class Backends : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override {
        std::string error;
        if (GetParam() == Backend::Sqlite) {
            db_ = server::openSqliteStorage(folder_.file("server.sqlite3"), error);
        } else {
            auto& cluster = testutil::PostgresCluster::shared();
            // A skip in SetUp keeps the test body from running, so no body meets the null db_.
            if (!cluster.available()) GTEST_SKIP() << cluster.reason();
            // Static, so the count goes on from test to test and the names run t1, t2, t3 within
            // one process.
            static int databases = 0;
            db_ = server::openPostgresStorage(cluster.url("t" + std::to_string(++databases)), error);
        }
        ASSERT_TRUE(db_) << error;
    }
    // Declared before db_ and so destroyed after it: the storage goes first, then the folder that
    // holds its file.
    testutil::TempDir folder_;
    std::unique_ptr<server::Storage> db_;
};

TEST_P(Backends, BindsValuesOfEveryTypeAndKeeps64BitIntegers) {
    ASSERT_TRUE(db_->execute("CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT, n INTEGER, x REAL)").ok);
    // Holds a quote, a second statement, a comment mark, both placeholder styles and a letter
    // outside ASCII. Pasted into the SQL instead of bound, it would end the string early; it must
    // come back unchanged.
    const std::string hostile = "x'); DROP TABLE t; -- ? $1 ü";
    // Above 2147483647, the largest 32-bit value, so a column or a conversion of 32 bits would
    // show.
    const std::int64_t big = 9000000000123LL;
    auto in = db_->execute("INSERT INTO t (name, n, x) VALUES (?, ?, ?)", {hostile, big, 0.25});
    ASSERT_TRUE(in.ok) << in.error;
    EXPECT_EQ(in.changes, 1);
    ASSERT_TRUE(db_->execute("INSERT INTO t (name, n, x) VALUES (?, ?, ?)", {nullptr, std::int64_t{1}, 1.0}).ok);
    auto r = db_->execute("SELECT id, name, n, x FROM t WHERE n = ?", {big});
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_EQ(r.rows.size(), 1u);
    EXPECT_GT(server::sqlInt(r.rows[0][0]), 0) << "an id was given";
    EXPECT_EQ(server::sqlText(r.rows[0][1]), hostile);
    EXPECT_EQ(server::sqlInt(r.rows[0][2]), big);
    EXPECT_DOUBLE_EQ(std::get<double>(r.rows[0][3]), 0.25);
    auto nulls = db_->execute("SELECT COUNT(*) FROM t WHERE name IS NULL");
    EXPECT_EQ(server::sqlInt(nulls.rows.at(0).at(0)), 1);
    EXPECT_FALSE(db_->execute("SELECT * FROM nowhere").ok);
    EXPECT_TRUE(db_->execute("SELECT name FROM t").ok) << "the table survived";
}

TEST_P(Backends, UpsertKeepsTheBestValue) {
    ASSERT_TRUE(db_->execute("CREATE TABLE best (player TEXT PRIMARY KEY, ms INTEGER NOT NULL)").ok);
    // The WHERE lets the update happen only for a lower time. Of the values below, 5000 is
    // inserted, 4000 replaces it, 4500 changes nothing, 3999 replaces 4000 and 9000 changes
    // nothing. An upsert that changes nothing must still report ok.
    const char* upsert =
        "INSERT INTO best (player, ms) VALUES (?, ?) ON CONFLICT (player) DO UPDATE SET ms = excluded.ms "
        "WHERE excluded.ms < best.ms";
    for (std::int64_t ms : {5000, 4000, 4500, 3999, 9000})
        ASSERT_TRUE(db_->execute(upsert, {std::string("p"), ms}).ok);
    EXPECT_EQ(server::sqlInt(db_->execute("SELECT ms FROM best").rows.at(0).at(0)), 3999);
}

TEST_P(Backends, TransactionsCommitOrRollBackAsAWholeAndSurviveAFailedStatement) {
    ASSERT_TRUE(db_->execute("CREATE TABLE t (n INTEGER)").ok);
    // The insert itself works; the false returned by the body is what undoes it, so 1 must be
    // missing from the rows read below.
    EXPECT_FALSE(db_->transaction([](server::Storage& s) {
        s.execute("INSERT INTO t VALUES (1)");
        return false;
    }));
    // PostgreSQL by itself refuses further statements in a transaction after one has failed, so
    // the storage has to contain the failure for the second insert to work.
    EXPECT_TRUE(db_->transaction([](server::Storage& s) {
        EXPECT_FALSE(s.execute("INSERT INTO nowhere VALUES (1)").ok);
        return s.execute("INSERT INTO t VALUES (2)").ok;  // still usable
    }));
    auto r = db_->execute("SELECT n FROM t");
    ASSERT_EQ(r.rows.size(), 1u);
    EXPECT_EQ(server::sqlInt(r.rows[0][0]), 2);
}

TEST_P(Backends, MigrationsApplyEachStepOnce) {
    std::string error;
    ASSERT_TRUE(db_->migrate("mod", {"CREATE TABLE a (x INTEGER)"}, error)) << error;
    // The list is the whole history, with new steps at the end. Running the first step again would
    // fail because table a exists, so success shows that it was passed over.
    ASSERT_TRUE(db_->migrate("mod", {"CREATE TABLE a (x INTEGER)", "CREATE TABLE b (y TEXT)"}, error)) << error;
    EXPECT_TRUE(db_->execute("SELECT y FROM b").ok);
    // Steps are counted from 1 in the error: two are already applied and the third is the bad one.
    EXPECT_FALSE(db_->migrate("mod", {"CREATE TABLE a (x INTEGER)", "CREATE TABLE b (y TEXT)", "NOT SQL"}, error));
    EXPECT_NE(error.find("step 3"), std::string::npos) << error;
}

TEST_P(Backends, ConcurrentTransactionsLoseNoUpdate) {
    ASSERT_TRUE(db_->execute("CREATE TABLE counter (k TEXT PRIMARY KEY, n INTEGER NOT NULL)").ok);
    ASSERT_TRUE(db_->execute("INSERT INTO counter VALUES ('c', 0)").ok);
    constexpr int kThreads = 8, kEach = 25;
    std::atomic<int> failed{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            // Each update adds to the value in a single statement, so 8 threads with 25 updates
            // must end at exactly 200; a lost update would leave less.
            for (int i = 0; i < kEach; ++i)
                if (!db_->execute("UPDATE counter SET n = n + 1 WHERE k = 'c'").ok) ++failed;
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(failed.load(), 0);
    EXPECT_EQ(server::sqlInt(db_->execute("SELECT n FROM counter").rows.at(0).at(0)), kThreads * kEach);
}

// Many writers at once, as the server's workers are (on SQLite their work
// shares one transaction): each gets its own answer, and a failed statement,
// a body that gives up or one that throws takes back only its own work.
TEST_P(Backends, ConcurrentWritersEachGetTheirOwnOutcome) {
    ASSERT_TRUE(db_->execute("CREATE TABLE t (k INTEGER PRIMARY KEY, v TEXT NOT NULL)").ok);
    ASSERT_TRUE(db_->execute("INSERT INTO t VALUES (0, 'taken')").ok);
    constexpr int kThreads = 12, kEach = 20;
    // The five outcomes a writer can meet. Insert and TwoRows keep rows; the other three must
    // leave none.
    enum Kind { Insert, Duplicate, GivesUp, Throws, TwoRows };
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                // Odd keys, each with the even key above it left free for the second row of
                // TwoRows. Thread 1 at i = 2 gets 1 + 22 * 2 = 45 and may also use 46. No two
                // turns share a key, and 0 stays with the row inserted at the start.
                const std::int64_t key = 1 + (t * kEach + i) * 2;
                // Adding t shifts the order of kinds from thread to thread, so different outcomes
                // mix at the same time.
                const Kind kind = static_cast<Kind>((t + i) % 5);
                bool right = false;
                if (kind == Insert) {
                    auto r = db_->execute("INSERT INTO t VALUES (?, 'kept')", {key});
                    right = r.ok && r.changes == 1;
                } else if (kind == Duplicate) {
                    right = !db_->execute("INSERT INTO t VALUES (0, 'twice')").ok;
                } else if (kind == GivesUp) {
                    // The body returns false just when its insert worked, which asks for a
                    // rollback. If the insert failed, the body would return true and the turn
                    // would count as wrong.
                    right = !db_->transaction([&](server::Storage& s) {
                        return !s.execute("INSERT INTO t VALUES (?, 'gave up')", {key}).ok;
                    });
                } else if (kind == Throws) {
                    // Rethrown (SQLite) or a failed transaction (PostgreSQL): never committed.
                    try {
                        // The return type is written out because a body that only throws would
                        // otherwise be deduced as void.
                        right = !db_->transaction([&](server::Storage& s) -> bool {
                            s.execute("INSERT INTO t VALUES (?, 'threw')", {key});
                            throw std::runtime_error("body failed");
                        });
                    } catch (const std::runtime_error&) {
                        right = true;
                    }
                } else {
                    right = db_->transaction([&](server::Storage& s) {
                        // A failed statement inside a body leaves the body's other work.
                        return s.execute("INSERT INTO t VALUES (?, 'kept')", {key}).ok &&
                               !s.execute("INSERT INTO t VALUES (0, 'twice')").ok &&
                               s.execute("INSERT INTO t VALUES (?, 'kept')", {key + 1}).ok;
                    });
                }
                if (!right) ++wrong;
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(wrong.load(), 0);
    std::int64_t expected = 0;
    // Repeats the choice of kinds to count the rows that must stay. Each thread meets each kind 4
    // times in 20 turns, 48 times over 12 threads, so 48 single rows and 96 from pairs make 144.
    for (int t = 0; t < kThreads; ++t)
        for (int i = 0; i < kEach; ++i) {
            const Kind kind = static_cast<Kind>((t + i) % 5);
            expected += kind == Insert ? 1 : kind == TwoRows ? 2 : 0;
        }
    auto kept = db_->execute("SELECT COUNT(*) FROM t WHERE v = 'kept'");
    ASSERT_TRUE(kept.ok) << kept.error;
    EXPECT_EQ(server::sqlInt(kept.rows.at(0).at(0)), expected);
    // Looks for rows of the failed, abandoned or throwing turns, which carry other texts than
    // 'kept'.
    EXPECT_EQ(server::sqlInt(db_->execute("SELECT COUNT(*) FROM t WHERE v <> 'kept'").rows.at(0).at(0)), 1)
        << "only the first row besides";
}

INSTANTIATE_TEST_SUITE_P(, Backends, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         [](const auto& p) { return p.param == Backend::Sqlite ? "Sqlite" : "Postgres"; });

TEST(PostgresDialect, PlaceholdersAndColumnTypes) {
    // Placeholders are numbered from left to right; the question mark inside quotes is text, so it
    // neither changes nor uses up a number.
    EXPECT_EQ(server::postgresDialect("SELECT a FROM t WHERE b = ? AND c = '?' AND d = ?"),
              "SELECT a FROM t WHERE b = $1 AND c = '?' AND d = $2");
    // SQLite fills in an INTEGER PRIMARY KEY that an insert leaves out, and the identity column
    // does the same on PostgreSQL. The lower-case integer shows that the type is matched in either
    // case.
    EXPECT_EQ(server::postgresDialect("CREATE TABLE t (id INTEGER PRIMARY KEY, n integer, x REAL, name TEXT)"),
              "CREATE TABLE t (id BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY, n BIGINT, x DOUBLE PRECISION, "
              "name TEXT)");
    EXPECT_EQ(server::postgresDialect("SELECT 'INTEGER' AS integer_name"), "SELECT 'INTEGER' AS integer_name")
        << "only table definitions change";
}

}  // namespace
