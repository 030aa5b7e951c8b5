// kill -9 while several threads write to the server's storage at once: after
// each kill the database opens (nothing moved aside) and holds every row
// that was acknowledged, with each writer's total matching its rows.
//
// AIRSTRAFE_KILL_TRIALS sets the number of rounds (scripts/kill-trials runs
// 100); the suite runs a few.
#include "server/Storage.h"
#include "tests/server/TestServer.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>
#include <map>
#include <random>
#include <sstream>

// Starts the writer program as a child process, reads its "ack" lines through a pipe, kills it
// with SIGKILL and then opens the database to compare it with what was acknowledged. The first
// test repeats this on one database, so later rounds also check the rows of earlier ones. The
// second starts several writers together on a file that is no database. An acknowledgement is
// printed after the commit, so a line that was read stands for a row that must exist.
extern char** environ;

namespace {

// std::atoi gives 0 for text that is no number, so an unset, malformed, zero or negative value
// falls back to the default.
int trials(int fallback) {
    const char* env = std::getenv("AIRSTRAFE_KILL_TRIALS");
    return env && std::atoi(env) > 0 ? std::atoi(env) : fallback;
}

}  // namespace

TEST(StorageKill, KillDuringConcurrentWritesKeepsEveryAcknowledgedRow) {
    constexpr int kWriters = 4;
    testutil::TempFolder folder;
    const std::string path = (folder.path() / "server.sqlite3").string();
    // A fixed seed, so each run draws the same kill points.
    std::mt19937 random(6);
    std::map<int, long long> acked;  // writer -> last acknowledged n, over every round
    const int rounds = trials(5);
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The child's standard output becomes the write end of the pipe. Both original descriptors
        // are then closed in the child, which needs only the copy.
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addclose(&actions, fds[1]);
        // posix_spawn takes non-const char pointers, so the arguments are kept in local strings
        // that outlive the call.
        std::string program = STORAGE_KILL_WRITER, db = path, threads = std::to_string(kWriters);
        char* argv[] = {program.data(), db.data(), threads.data(), nullptr};
        pid_t pid = -1;
        ASSERT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        // The parent must give up its write end. While any copy is open the pipe has no end of
        // file, and the loop that reads the rest after the kill would wait forever.
        close(fds[1]);

        FILE* out = fdopen(fds[0], "r");
        const int killAfter = std::uniform_int_distribution<int>(1, 400)(random);
        char line[64];
        // Keeps the highest n for each writer; a line that does not match both numbers is ignored.
        auto take = [&](const char* l) {
            int w = 0;
            long long n = 0;
            if (std::sscanf(l, "ack %d %lld", &w, &n) == 2) acked[w] = std::max(acked[w], n);
        };
        // Stops after killAfter lines, or earlier if the child closes its output.
        for (int seen = 0; seen < killAfter && std::fgets(line, sizeof line, out); ++seen) take(line);
        kill(pid, SIGKILL);
        while (std::fgets(line, sizeof line, out)) take(line);  // printed before it died: acknowledged too
        std::fclose(out);
        int status = 0;
        // Waits until the child is gone, so it no longer has the database open when the test opens
        // it.
        waitpid(pid, &status, 0);
        // The writer exits with 1 when a transaction fails, which is not an end by signal and so
        // is told apart from the kill.
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended by itself (a failed write?)";

        std::string error;
        auto s = server::openSqliteStorage(path, error);
        ASSERT_TRUE(s) << error;
        // A writer numbers its rows from 1 without gaps, so the rows up to n must be exactly n:
        // after "ack 2 57" writer 2 has 57 of them.
        for (const auto& [w, n] : acked) {
            const auto count = s->execute("SELECT count(*) FROM rows_written WHERE writer = ? AND n <= ?",
                                          {std::int64_t{w}, std::int64_t{n}});
            ASSERT_TRUE(count.ok) << count.error;
            EXPECT_EQ(server::sqlInt(count.rows[0][0]), n) << "writer " << w;
            // The row and the total are written in one transaction, so the total must equal the
            // highest row number. A difference would mean that half a transaction survived.
            const auto total = s->execute("SELECT t.n, max(r.n) FROM totals t JOIN rows_written r ON r.writer = t.writer "
                                          "WHERE t.writer = ? GROUP BY t.n",
                                          {std::int64_t{w}});
            ASSERT_TRUE(total.ok && total.rows.size() == 1) << total.error;
            EXPECT_EQ(server::sqlInt(total.rows[0][0]), server::sqlInt(total.rows[0][1])) << "whole transactions only";
            // The total may be ahead of the acknowledgement: the kill can fall between a commit
            // and its line, leaving 58 in the database with 57 read.
            EXPECT_GE(server::sqlInt(total.rows[0][0]), n);
        }
    }
    for (const auto& e : std::filesystem::directory_iterator(folder.path()))
        EXPECT_EQ(e.path().string().find(".unreadable-"), std::string::npos) << e.path();
}

// Several processes start on one broken database at once (two clients with
// the built-in server on one data folder): it is moved aside once with its
// bytes, and every process writes into the one fresh database.
TEST(StorageKill, ProcessesStartingOnABrokenDatabaseAtOnceMoveItAsideOnce) {
    constexpr int kProcesses = 4;
    for (int round = 0; round < trials(3); ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        testutil::TempFolder folder;
        const std::string path = (folder.path() / "server.sqlite3").string();
        // SQLite files begin with a fixed header text, so a file of one repeated letter cannot be
        // opened as a database.
        const std::string junk(20000, 'g');
        std::ofstream(path, std::ios::binary) << junk;
        std::vector<std::pair<pid_t, FILE*>> children;
        for (int p = 0; p < kProcesses; ++p) {
            int fds[2];
            ASSERT_EQ(pipe(fds), 0);
            posix_spawn_file_actions_t actions;
            posix_spawn_file_actions_init(&actions);
            posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
            posix_spawn_file_actions_addclose(&actions, fds[0]);
            posix_spawn_file_actions_addclose(&actions, fds[1]);
            // One thread per process, with p as its first writer number, so the four writers are 0
            // to 3 and never insert the same key.
            std::string program = STORAGE_KILL_WRITER, db = path, one = "1", first = std::to_string(p);
            char* argv[] = {program.data(), db.data(), one.data(), first.data(), nullptr};
            pid_t pid = -1;
            ASSERT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ), 0);
            posix_spawn_file_actions_destroy(&actions);
            // Done before the next child is spawned, so no later child inherits this write end and
            // keeps the pipe open after its own writer has died.
            close(fds[1]);
            children.emplace_back(pid, fdopen(fds[0], "r"));
        }
        std::map<int, long long> acked;
        char line[64];
        for (auto& [pid, out] : children) {
            // Reads from every child before any is killed, so each has got through its start and
            // is writing, unless it ended early.
            for (int seen = 0; seen < 20 && std::fgets(line, sizeof line, out); ++seen) {
                int w = 0;
                long long n = 0;
                if (std::sscanf(line, "ack %d %lld", &w, &n) == 2) acked[w] = std::max(acked[w], n);
            }
        }
        for (auto& [pid, out] : children) {
            // Killed one at a time and read to the end, so lines still in the pipe count as
            // acknowledged too.
            kill(pid, SIGKILL);
            while (std::fgets(line, sizeof line, out)) {
                int w = 0;
                long long n = 0;
                if (std::sscanf(line, "ack %d %lld", &w, &n) == 2) acked[w] = std::max(acked[w], n);
            }
            std::fclose(out);
            int status = 0;
            waitpid(pid, &status, 0);
            EXPECT_TRUE(WIFSIGNALED(status)) << "a writer failed";
        }
        // A writer gets an entry only through an acknowledgement, so four entries mean that every
        // process committed something.
        EXPECT_EQ(acked.size(), static_cast<std::size_t>(kProcesses));
        // Collects the main files that were moved aside. The -wal and -shm files that SQLite keeps
        // beside a database are left out, so one move counts once.
        std::vector<std::filesystem::path> aside;
        for (const auto& e : std::filesystem::directory_iterator(folder.path()))
            if (e.path().filename().string().rfind("server.sqlite3.unreadable-", 0) == 0 &&
                e.path().string().find("-wal") == std::string::npos && e.path().string().find("-shm") == std::string::npos)
                aside.push_back(e.path());
        ASSERT_EQ(aside.size(), 1u);
        // Still 20000 bytes: the broken file was kept at its full length.
        EXPECT_EQ(std::filesystem::file_size(aside[0]), junk.size());
        std::string error;
        auto s = server::openSqliteStorage(path, error);
        ASSERT_TRUE(s) << error;
        // All writers are looked up in the one database at the original path; a process that had
        // gone on writing into a file moved aside would have rows missing here.
        for (const auto& [w, n] : acked) {
            const auto count = s->execute("SELECT count(*) FROM rows_written WHERE writer = ? AND n <= ?",
                                          {std::int64_t{w}, std::int64_t{n}});
            ASSERT_TRUE(count.ok) << count.error;
            EXPECT_EQ(server::sqlInt(count.rows[0][0]), n) << "writer " << w;
        }
    }
}
