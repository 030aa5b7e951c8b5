// Child process for the server storage kill test: THREADS threads write to
// one server::Storage at once, each a run of transactions that insert row
// (writer, n) and set the writer's total to n; after each commit it prints
// "ack WRITER N". Runs until killed. Writers are numbered from FIRST (0),
// so that several processes can write to one file at once.
//   storage_kill_writer DATABASE THREADS [FIRST]
#include "server/Storage.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: storage_kill_writer DATABASE THREADS [FIRST]\n");
        return 2;
    }
    std::string error;
    auto storage = server::openSqliteStorage(argv[1], error);
    if (!storage) {
        std::fprintf(stderr, "storage_kill_writer: %s\n", error.c_str());
        return 1;
    }
    if (!storage->migrate("killtest",
                          {"CREATE TABLE rows_written (writer BIGINT NOT NULL, n BIGINT NOT NULL, body TEXT, "
                           "PRIMARY KEY (writer, n))",
                           "CREATE TABLE totals (writer BIGINT PRIMARY KEY, n BIGINT NOT NULL)"},
                          error)) {
        std::fprintf(stderr, "storage_kill_writer: %s\n", error.c_str());
        return 1;
    }
    std::mutex out;
    std::vector<std::thread> threads;
    const int count = std::atoi(argv[2]);
    const int first = argc == 4 ? std::atoi(argv[3]) : 0;
    for (int w = first; w < first + count; ++w) {
        threads.emplace_back([&, w] {
            const auto writer = static_cast<std::int64_t>(w);
            auto r = storage->execute("SELECT n FROM totals WHERE writer = ?", {writer});
            std::int64_t n = r.ok && !r.rows.empty() ? server::sqlInt(r.rows[0][0]) : 0;
            for (;;) {
                ++n;
                const bool ok = storage->transaction([&](server::Storage& db) {
                    return db.execute("INSERT INTO rows_written (writer, n, body) VALUES (?, ?, ?)",
                                      {writer, n, std::string(300, static_cast<char>('a' + w % 26))})
                               .ok &&
                           db.execute("INSERT INTO totals (writer, n) VALUES (?, ?) "
                                      "ON CONFLICT (writer) DO UPDATE SET n = excluded.n",
                                      {writer, n})
                               .ok;
                });
                if (!ok) std::_Exit(1);
                std::lock_guard lock(out);
                std::printf("ack %d %lld\n", w, static_cast<long long>(n));
                std::fflush(stdout);
            }
        });
    }
    for (auto& t : threads) t.join();
}
