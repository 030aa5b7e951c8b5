// The SQLite storage under a stream of writes: the WAL is copied back into
// the database file while the server runs, so the WAL stays bounded and the
// main file holds the data, and a kill -9 loses nothing committed.
#include "server/Storage.h"
#include "tests/server/TestServer.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

namespace {

std::uintmax_t sizeOf(const std::filesystem::path& path) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    return ec ? 0 : size;
}

constexpr int kCommits = 3000;
constexpr std::size_t kRowBytes = 4 * 1024;  // a few pages per commit: about 70 MB of WAL frames in all

// The WAL's bound: the writer checkpoints itself past 4000 pages (16 MB) and
// the file is cut back after each restart; a checkpoint that copies
// everything each second keeps it far below that.
constexpr std::uintmax_t kWalBound = 20u << 20;

TEST(StorageCheckpoint, AWriteFloodKeepsTheWalBoundedAndFillsTheDatabaseFile) {
    testutil::TempFolder folder;
    const auto path = folder.path() / "server.sqlite3";
    std::string error;
    auto s = server::openSqliteStorage(path.string(), error);
    ASSERT_TRUE(s) << error;
    ASSERT_TRUE(s->execute("CREATE TABLE t (n INTEGER PRIMARY KEY, body TEXT)").ok);
    std::uintmax_t largestWal = 0;
    for (int i = 0; i < kCommits; ++i) {
        ASSERT_TRUE(s->execute("INSERT INTO t VALUES (?, ?)", {std::int64_t{i}, std::string(kRowBytes, 'a' + i % 26)}).ok);
        largestWal = std::max(largestWal, sizeOf(path.string() + "-wal"));
    }
    EXPECT_LE(largestWal, kWalBound) << "the WAL grew without a checkpoint";
    RecordProperty("largest_wal_bytes", std::to_string(largestWal));
    // Within a second or two the checkpointer copies the rest.
    const std::uintmax_t data = std::uintmax_t{kCommits} * kRowBytes;
    for (int wait = 0; wait < 50 && sizeOf(path) < data; ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_GE(sizeOf(path), data) << "the rows never reached the database file";
}

// A child writes and acknowledges commits while checkpoints run, then is
// killed: every acknowledged row is there, and the main file has most of them.
TEST(StorageCheckpoint, KillNineAfterCheckpointsKeepsEveryCommit) {
    testutil::TempFolder folder;
    const auto path = folder.path() / "server.sqlite3";
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        close(fds[0]);
        std::string error;
        auto s = server::openSqliteStorage(path.string(), error);
        if (!s || !s->execute("CREATE TABLE t (n INTEGER PRIMARY KEY, body TEXT)").ok) _exit(1);
        for (std::int64_t i = 0;; ++i) {
            if (!s->execute("INSERT INTO t VALUES (?, ?)", {i, std::string(kRowBytes, 'k')}).ok) _exit(1);
            if (write(fds[1], &i, sizeof i) != sizeof i) _exit(1);
        }
    }
    close(fds[1]);
    std::int64_t acked = -1, n = 0;
    while (acked < kCommits && read(fds[0], &n, sizeof n) == sizeof n) acked = n;
    // Past a checkpoint or two: let the checkpointer's second come round.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    kill(pid, SIGKILL);
    while (read(fds[0], &n, sizeof n) == sizeof n) acked = n;
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer failed on its own";
    EXPECT_GE(sizeOf(path), std::uintmax_t(kCommits) * kRowBytes) << "no checkpoint reached the database file";
    EXPECT_LE(sizeOf(path.string() + "-wal"), kWalBound);

    std::string error;
    auto s = server::openSqliteStorage(path.string(), error);
    ASSERT_TRUE(s) << error;
    const auto count = s->execute("SELECT count(*), max(n) FROM t");
    ASSERT_TRUE(count.ok) << count.error;
    EXPECT_GE(server::sqlInt(count.rows[0][1]), acked);
    EXPECT_EQ(server::sqlInt(count.rows[0][0]), server::sqlInt(count.rows[0][1]) + 1) << "no commit lost";
}

}  // namespace
