// Storage on one SQLite file. WAL lets readers run beside the writer; a
// busy timeout covers a second process (a tool) touching the same file.
// A file that is not a database, or fails its check at open, is moved aside
// ("<name>.unreadable-<UTC stamp>", bytes kept) and a fresh one started:
// the server keeps running, and the operator finds the old file to repair.
#include "server/Storage.h"

#include "platform/engine/Log.h"
#include "platform/sqlite/SqliteFile.h"
#include "server/WorkerPool.h"

#include <sqlite3.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace server {

namespace {

// Faults of the file or the disk, as opposed to a statement's own errors
// (a constraint, a typo): always worth an error line for the operator.
bool isFileFault(int code) {
    switch (code & 0xff) {
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB:
        case SQLITE_IOERR:
        case SQLITE_FULL:
        case SQLITE_CANTOPEN:
        case SQLITE_READONLY:
        case SQLITE_NOMEM:
        case SQLITE_PROTOCOL: return true;
        default: return false;
    }
}

// Checkpoints copy the WAL back into the database file and sync it: under
// a stream of writes SQLite would run one every thousand pages inside a
// commit, holding the storage's lock for the sync (on a busy disk, tens of
// milliseconds to a second, with every request waiting). A thread of its own,
// on a connection of its own, runs them instead: passive checkpoints, which
// never block readers or the writer, woken when the WAL has grown past
// kCheckpointPages and once a second otherwise. Should that thread fall
// behind (starved of CPU, a slow disk, writes faster than it copies), the
// writer checkpoints itself past kWriterCheckpointPages and starts the WAL
// over, holding the writes for that while, so the WAL stays bounded
// whatever the load.
class Checkpointer {
public:
    static constexpr int kCheckpointPages = 1000;
    static constexpr int kWriterCheckpointPages = 4 * kCheckpointPages;

    explicit Checkpointer(sqlite3* db) : db_(db) {
        sqlite3_busy_timeout(db_, 5000);
        // A connection opens the WAL only when it first reads the file; until
        // then a checkpoint on it returns SQLITE_OK and copies nothing.
        sqlite3_exec(db_, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
        sqlite3_exec(db_, "SELECT count(*) FROM sqlite_schema", nullptr, nullptr, nullptr);
        thread_ = std::thread([this] { run(); });
    }
    ~Checkpointer() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_one();
        thread_.join();
        sqlite3_close_v2(db_);
    }
    Checkpointer(const Checkpointer&) = delete;
    Checkpointer& operator=(const Checkpointer&) = delete;

    // From the serving connection's commits (sqlite3_wal_hook), on the
    // writer's thread with no transaction open.
    void walGrew(sqlite3* writer, int pages) {
        if (pages >= kWriterCheckpointPages) {
            // Waits for the thread's checkpoint (SQLite would answer busy at
            // once while it runs) and, within the busy timeout, for readers
            // of the old frames; copies everything and starts the WAL over.
            std::lock_guard one(checkpointing_);
            sqlite3_wal_checkpoint_v2(writer, nullptr, SQLITE_CHECKPOINT_RESTART, nullptr, nullptr);
            return;
        }
        if (pages < kCheckpointPages) return;
        {
            std::lock_guard lock(mutex_);
            due_ = true;
        }
        wake_.notify_one();
    }

private:
    void run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait_for(lock, std::chrono::seconds(1), [this] { return stopping_ || due_; });
            const bool last = stopping_;
            due_ = false;
            lock.unlock();
            int rc;
            {
                std::lock_guard one(checkpointing_);
                rc = sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
            }
            if (rc != SQLITE_OK && rc != SQLITE_BUSY && !warned_) {
                warned_ = true;  // once: a fault here repeats every second
                engine::log::error(std::string("storage: checkpoint failed: ") + sqlite3_errmsg(db_));
            }
            lock.lock();
            if (last) return;
        }
    }

    sqlite3* db_;
    std::mutex checkpointing_;  // one checkpoint at a time: the thread's or the writer's
    std::mutex mutex_;
    std::condition_variable wake_;
    bool due_ = false;
    bool stopping_ = false;
    bool warned_ = false;
    std::thread thread_;
};

// One connection and the statements compiled on it. Not thread-safe: its
// owner (the writer thread, or the reader that took it) uses it alone.
class SqliteConnection {
public:
    SqliteConnection(sqlite3* db, std::string path) : db_(db), path_(std::move(path)) {}
    ~SqliteConnection() {
        for (auto& [text, stmt] : statements_) sqlite3_finalize(stmt);
        sqlite3_close_v2(db_);
    }
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    sqlite3* handle() const { return db_; }

    SqlResult run(std::string_view sql, const std::vector<SqlValue>& params) {
        SqlResult result;
        sqlite3_stmt* stmt = cachedStatement(sql, result);
        if (!stmt) return result;
        const bool cached = stmt != uncached_;
        if (static_cast<int>(params.size()) != sqlite3_bind_parameter_count(stmt)) {
            result.error = "statement expects " + std::to_string(sqlite3_bind_parameter_count(stmt)) +
                           " values, got " + std::to_string(params.size());
            release(stmt, cached);
            return result;
        }
        for (int i = 0; i < static_cast<int>(params.size()); ++i) bind(stmt, i + 1, params[static_cast<std::size_t>(i)]);
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            SqlRow row;
            const int n = sqlite3_column_count(stmt);
            row.reserve(static_cast<std::size_t>(n));
            for (int c = 0; c < n; ++c) row.push_back(column(stmt, c));
            result.rows.push_back(std::move(row));
        }
        if (rc == SQLITE_DONE) {
            result.ok = true;
            result.changes = sqlite3_changes64(db_);
            result.lastInsertId = sqlite3_last_insert_rowid(db_);
        } else {
            result.error = sqlite3_errmsg(db_);
            result.rows.clear();
            report(rc, result.error);
        }
        release(stmt, cached);
        return result;
    }

private:
    // Statements are compiled once per text and kept: the modules run the
    // same few texts over and over, and compiling one cost more than
    // running it. Texts past the cache's bound (tools, one-off statements)
    // are compiled for the one use; `uncached_` marks such a statement.
    // nullptr with `result` filled when there is nothing to run.
    sqlite3_stmt* cachedStatement(std::string_view sql, SqlResult& result) {
        if (auto it = statements_.find(sql); it != statements_.end()) return it->second;
        sqlite3_stmt* stmt = nullptr;
        const char* tail = nullptr;
        if (int rc = sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &stmt,
                                        &tail);
            rc != SQLITE_OK) {
            result.error = sqlite3_errmsg(db_);
            report(rc, result.error);
            return nullptr;
        }
        if (!stmt) {  // only whitespace or a comment
            result.ok = true;
            return nullptr;
        }
        if (tail && tail < sql.data() + sql.size() &&
            std::string_view(tail, static_cast<std::size_t>(sql.data() + sql.size() - tail))
                    .find_first_not_of(" \t\r\n;") != std::string_view::npos) {
            sqlite3_finalize(stmt);
            result.error = "one statement at a time";
            return nullptr;
        }
        if (statements_.size() < kMaxCachedStatements) {
            statements_.emplace(std::string(sql), stmt);
        } else {
            uncached_ = stmt;
        }
        return stmt;
    }

    void release(sqlite3_stmt* stmt, bool cached) {
        if (!cached) {
            sqlite3_finalize(stmt);
            uncached_ = nullptr;
            return;
        }
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
    }

    void report(int code, const std::string& message) const {
        if (isFileFault(code)) engine::log::error("storage: " + path_ + ": " + message);
    }

    static void bind(sqlite3_stmt* stmt, int index, const SqlValue& v) {
        if (auto i = std::get_if<std::int64_t>(&v)) {
            sqlite3_bind_int64(stmt, index, *i);
        } else if (auto d = std::get_if<double>(&v)) {
            sqlite3_bind_double(stmt, index, *d);
        } else if (auto s = std::get_if<std::string>(&v)) {
            sqlite3_bind_text64(stmt, index, s->data(), s->size(), SQLITE_TRANSIENT, SQLITE_UTF8);
        } else {
            sqlite3_bind_null(stmt, index);
        }
    }

    static SqlValue column(sqlite3_stmt* stmt, int c) {
        switch (sqlite3_column_type(stmt, c)) {
            case SQLITE_INTEGER: return std::int64_t{sqlite3_column_int64(stmt, c)};
            case SQLITE_FLOAT: return sqlite3_column_double(stmt, c);
            case SQLITE_NULL: return nullptr;
            default: {
                const auto* text = sqlite3_column_text(stmt, c);
                const int size = sqlite3_column_bytes(stmt, c);
                return std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(size));
            }
        }
    }

    static constexpr std::size_t kMaxCachedStatements = 256;

    sqlite3* db_;
    std::string path_;
    std::map<std::string, sqlite3_stmt*, std::less<>> statements_;
    sqlite3_stmt* uncached_ = nullptr;
};

// Statements that manage transactions or the connection itself: never
// inside another request's transaction.
bool runsAlone(std::string_view sql) {
    for (std::string_view word : {"PRAGMA", "VACUUM", "BEGIN", "COMMIT", "END", "ROLLBACK", "SAVEPOINT", "RELEASE",
                                  "ATTACH", "DETACH"})
        if (sqlStartsWithWord(sql, word)) return true;
    return false;
}

// The statements of a transaction body, straight on the writer's
// connection (the body runs on the writer thread, inside its savepoint).
class WriterStorage final : public Storage {
public:
    explicit WriterStorage(SqliteConnection& connection) : connection_(connection) {}
    SqlResult execute(std::string_view sql, const std::vector<SqlValue>& params) override {
        return connection_.run(sql, params);
    }
    // A transaction inside one: a savepoint of its own.
    bool transaction(const std::function<bool(Storage&)>& body) override {
        if (!connection_.run("SAVEPOINT nested", {}).ok) return false;
        bool keep = false;
        try {
            keep = body(*this);
        } catch (...) {
            connection_.run("ROLLBACK TO nested", {});
            connection_.run("RELEASE nested", {});
            throw;
        }
        if (!keep) connection_.run("ROLLBACK TO nested", {});
        return connection_.run("RELEASE nested", {}).ok && keep;
    }

private:
    SqliteConnection& connection_;
};

// SQLite takes one writer at a time, and each commit costs a write of the
// WAL and a round of file locks: one thread writes for everyone instead,
// and runs what many requests queued meanwhile inside one transaction
// (group commit). Each transaction body runs in a savepoint of its own, so
// a body that fails or returns false rolls back only its own work (a lone
// statement needs none: SQLite undoes a failed statement by itself). A
// request is answered after the commit: a write reported done is in the
// database (in the WAL; with synchronous=NORMAL a process crash loses
// nothing, a power cut may lose the last commits).
class GroupWriter {
public:
    struct Job {
        // A statement, or a transaction body when `body` is set.
        std::string_view sql;
        const std::vector<SqlValue>* params = nullptr;
        const std::function<bool(Storage&)>* body = nullptr;
        bool alone = false;  // outside any transaction, on its own
        SqlResult result;
        bool committed = false;  // bodies: true when their work was committed
        std::exception_ptr thrown;
        // Each waiter sleeps on its own word, woken without any lock held:
        // waking everyone after each commit, or waking each under the
        // queue's lock (to wait for it at once), cost more than the commit.
        std::atomic<int> done{0};
    };
    static constexpr std::size_t kMaxBatch = 256;

    explicit GroupWriter(std::unique_ptr<SqliteConnection> connection)
        : connection_(std::move(connection)), direct_(*connection_), pool_(poolOptions(), [this](auto jobs, int) {
              runJobs(jobs);
          }) {}
    GroupWriter(const GroupWriter&) = delete;
    GroupWriter& operator=(const GroupWriter&) = delete;

    SqliteConnection& connection() { return *connection_; }

    // Runs `job` and returns when it is committed or has failed. On the
    // writer thread itself (a body using the outer storage) it runs at once.
    // The writer holds its own reference while it signals, so the waiter
    // may drop the job as soon as it sees it done.
    void perform(const std::shared_ptr<Job>& job) {
        if (pool_.onWorkerThread()) return runDirect(*job);
        if (!pool_.submit(job)) return fail(*job, "the storage is closed");
        while (job->done.load(std::memory_order_acquire) == 0) job->done.wait(0, std::memory_order_acquire);
        if (job->thrown) std::rethrow_exception(job->thrown);
    }

private:
    using Pool = WorkerPool<std::shared_ptr<Job>>;

    // One thread; every caller waits for its own job, so the queue is as
    // long as the callers are many. What is queued at the end still runs.
    static Pool::Options poolOptions() {
        Pool::Options o;
        o.threads = 1;
        o.drainAtStop = true;
        // A statement that runs alone goes on its own; the others in order,
        // up to kMaxBatch, in one transaction.
        o.batch = [](const std::deque<std::shared_ptr<Job>>& queue) {
            if (queue.front()->alone) return std::size_t{1};
            std::size_t n = 0;
            while (n < queue.size() && n < kMaxBatch && !queue[n]->alone) ++n;
            return n;
        };
        return o;
    }

    void runDirect(Job& job) {
        if (job.body) {
            job.committed = direct_.transaction(*job.body);
        } else {
            job.result = connection_->run(job.sql, *job.params);
        }
    }

    void runJobs(std::span<std::shared_ptr<Job>> batch) {
        if (batch.front()->alone) {
            Job& job = *batch.front();
            job.result = connection_->run(job.sql, *job.params);
        } else {
            jobs_.clear();
            for (auto& job : batch) jobs_.push_back(job.get());
            runBatch(jobs_.data(), jobs_.size());
        }
        for (auto& job : batch) {
            job->done.store(1, std::memory_order_release);
            job->done.notify_one();
        }
    }

    static void fail(Job& job, const std::string& error) {
        job.result = SqlResult{};
        job.result.error = error;
        job.committed = false;
    }

    void runBatch(Job** jobs, std::size_t count) {
        sqlite3* db = connection_->handle();
        const SqlResult begin = connection_->run("BEGIN IMMEDIATE", {});
        if (!begin.ok) {
            for (std::size_t i = 0; i < count; ++i) fail(*jobs[i], begin.error);
            return;
        }
        for (std::size_t i = 0; i < count; ++i) {
            Job& job = *jobs[i];
            // A lone statement needs no savepoint: SQLite undoes a failed
            // statement's changes by itself and keeps the transaction's.
            const bool savepoint = job.body != nullptr;
            bool keep = !savepoint || connection_->run("SAVEPOINT job", {}).ok;
            if (keep && job.body) {
                try {
                    keep = job.committed = (*job.body)(direct_);
                } catch (...) {
                    job.thrown = std::current_exception();
                    keep = job.committed = false;
                }
            } else if (keep) {
                job.result = connection_->run(job.sql, *job.params);
                keep = job.result.ok;
            } else {
                fail(job, sqlite3_errmsg(db));
            }
            if (sqlite3_get_autocommit(db)) {
                // A fault (a full disk, an I/O error) made SQLite roll back
                // the whole transaction: the work before is gone, so it is
                // a failure too; the rest runs in a transaction of its own.
                const std::string why = std::string("the transaction was rolled back: ") + sqlite3_errmsg(db);
                for (std::size_t k = 0; k < i; ++k) fail(*jobs[k], why);
                if (job.body) job.committed = false;
                if (!job.body && job.result.ok) fail(job, why);
                if (i + 1 < count) runBatch(jobs + i + 1, count - i - 1);
                return;
            }
            if (!savepoint) continue;
            if (!keep) connection_->run("ROLLBACK TO job", {});
            connection_->run("RELEASE job", {});
        }
        const SqlResult commit = connection_->run("COMMIT", {});
        if (commit.ok) return;
        connection_->run("ROLLBACK", {});
        for (std::size_t i = 0; i < count; ++i) fail(*jobs[i], commit.error);
    }

    std::unique_ptr<SqliteConnection> connection_;
    WriterStorage direct_;
    std::vector<Job*> jobs_;  // the batch being run, on the writer's thread
    Pool pool_;               // stops first, running what is queued
};

// Connections for reads, taken one per statement: in WAL mode they read
// beside the writer and beside each other, each seeing every transaction
// committed before its statement started. Opened as needed, up to kMax.
// Idle ones wait in slots taken without a lock: every worker takes and gives
// one per statement, and one mutex for all of them had workers sleeping on it
// (a fifth of the server's CPU under a load of score reports).
class ReaderPool {
public:
    static constexpr int kMax = 8;

    explicit ReaderPool(std::string path) : path_(std::move(path)) {}
    ~ReaderPool() {
        for (auto& slot : idle_) delete slot.exchange(nullptr);
    }
    ReaderPool(const ReaderPool&) = delete;
    ReaderPool& operator=(const ReaderPool&) = delete;

    // nullptr when no connection can be opened.
    std::unique_ptr<SqliteConnection> take() {
        if (auto c = takeIdle()) return c;
        std::unique_lock lock(mutex_);
        waiting_.fetch_add(1);
        for (;;) {
            // Looked for after counting ourselves in: a connection given back
            // from here on wakes us under the lock.
            if (auto c = takeIdle()) {
                waiting_.fetch_sub(1);
                return c;
            }
            if (opened_ < kMax) break;
            available_.wait(lock);
        }
        waiting_.fetch_sub(1);
        ++opened_;
        lock.unlock();
        sqlite3* db = nullptr;
        // One thread at a time holds a reader: it needs no lock of its own.
        if (sqlite3_open_v2(path_.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
            sqlite3_close_v2(db);
            lock.lock();
            --opened_;
            available_.notify_one();
            return nullptr;
        }
        sqlite3_busy_timeout(db, 5000);
        return std::make_unique<SqliteConnection>(db, path_);
    }

    void give(std::unique_ptr<SqliteConnection> c) {
        // Never more connections than slots: each is one of the kMax opened.
        SqliteConnection* raw = c.release();
        for (auto& slot : idle_) {
            SqliteConnection* empty = nullptr;
            if (slot.compare_exchange_strong(empty, raw)) {
                raw = nullptr;
                break;
            }
        }
        if (raw) {
            delete raw;
            std::lock_guard lock(mutex_);
            --opened_;
        }
        if (waiting_.load() > 0) {
            std::lock_guard lock(mutex_);
            available_.notify_all();
        }
    }

private:
    std::unique_ptr<SqliteConnection> takeIdle() {
        for (auto& slot : idle_)
            if (slot.load(std::memory_order_relaxed))
                if (SqliteConnection* c = slot.exchange(nullptr)) return std::unique_ptr<SqliteConnection>(c);
        return nullptr;
    }

    std::string path_;
    std::array<std::atomic<SqliteConnection*>, kMax> idle_{};
    std::atomic<int> waiting_{0};  // takers waiting on available_
    std::mutex mutex_;
    std::condition_variable available_;
    int opened_ = 0;  // under mutex_
};

class SqliteStorage final : public Storage {
public:
    SqliteStorage(sqlite3* db, const std::string& path)
        : readers_(path), writer_(std::make_unique<SqliteConnection>(db, path)) {}
    ~SqliteStorage() override {
        if (checkpointer_) sqlite3_wal_hook(writer_.connection().handle(), nullptr, nullptr);
    }
    SqliteStorage(const SqliteStorage&) = delete;
    SqliteStorage& operator=(const SqliteStorage&) = delete;

    // Moves checkpoints off the commits to `checkpointer` (a second
    // connection to the same file). Before the storage is in use.
    void checkpointAside(std::unique_ptr<Checkpointer> checkpointer) {
        checkpointer_ = std::move(checkpointer);
        sqlite3_wal_hook(
            writer_.connection().handle(),
            [](void* self, sqlite3* db, const char*, int pages) {
                static_cast<Checkpointer*>(self)->walGrew(db, pages);
                return SQLITE_OK;
            },
            checkpointer_.get());
    }

    SqlResult execute(std::string_view sql, const std::vector<SqlValue>& params) override {
        if (sqlStartsWithWord(sql, "SELECT")) {
            if (auto reader = readers_.take()) {
                SqlResult result = reader->run(sql, params);
                readers_.give(std::move(reader));
                return result;
            }
        }
        auto job = std::make_shared<GroupWriter::Job>();
        job->sql = sql;
        job->params = &params;
        job->alone = runsAlone(sql);
        writer_.perform(job);
        return std::move(job->result);
    }

    bool transaction(const std::function<bool(Storage&)>& body) override {
        auto job = std::make_shared<GroupWriter::Job>();
        job->body = &body;
        writer_.perform(job);
        return job->committed;
    }

private:
    std::unique_ptr<Checkpointer> checkpointer_;  // outlives the writer's hook
    ReaderPool readers_;
    GroupWriter writer_;  // stops first: no write runs on a closed reader or checkpointer
};


using Opened = sqlitefile::Opened;

constexpr std::int64_t kWalSizeLimit = 16 << 20;

// Opens the file in WAL mode and checks it. Unreadable: not a database, or
// damaged; Failed: it cannot be used now (permissions, a lock) and must be
// left alone.
Opened openChecked(const std::string& path, std::unique_ptr<SqliteStorage>& out, std::string& error) {
    // SQLite counts every allocation under one process-wide mutex unless
    // told not to (before its first use; later, the call changes nothing):
    // the server's workers queued on it. Nothing here reads those counts.
    static const bool uncounted = [] { return sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK; }();
    (void)uncounted;
    sqlite3* db = nullptr;
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX;
    if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
        error = "cannot open " + path + ": " + (db ? sqlite3_errmsg(db) : "out of memory");
        sqlite3_close_v2(db);
        return Opened::Failed;
    }
    sqlite3_busy_timeout(db, 5000);

    // The check reads every page's structure: a file cut short or written
    // over is found here, not by the first module that touches a bad page.
    std::string check;
    const int rc = sqlitefile::quickCheck(db, check);
    if (rc != SQLITE_OK) check = sqlite3_errmsg(db);
    if (rc != SQLITE_OK || check != "ok") {
        error = path + ": " + (rc == SQLITE_OK ? "integrity check failed: " : "") + check.substr(0, 200);
        for (char& c : error)
            if (c == '\n') c = ' ';
        sqlite3_close_v2(db);
        return rc == SQLITE_OK || sqlitefile::isUnreadableCode(rc) ? Opened::Unreadable : Opened::Failed;
    }

    auto storage = std::make_unique<SqliteStorage>(db, path);
    SqlResult wal = storage->execute("PRAGMA journal_mode=WAL", {});
    if (!wal.ok || wal.rows.empty() || sqlText(wal.rows[0][0]) != "wal") {
        error = "cannot use " + path + " as a database: " + (wal.ok ? "no WAL mode" : wal.error);
        return Opened::Failed;
    }
    // In WAL mode NORMAL syncs at checkpoints, not at each commit: a commit
    // is in the WAL file when it returns, so a crash of the process loses
    // nothing; only a power cut may lose the last commits before a sync.
    storage->execute("PRAGMA synchronous=NORMAL", {});
    // Once checkpointed, the WAL starts over from its beginning; past this
    // size the file is cut back then, so one burst does not keep its disk.
    storage->execute("PRAGMA journal_size_limit=" + std::to_string(kWalSizeLimit), {});
    storage->execute("PRAGMA foreign_keys=ON", {});
    sqlite3* second = nullptr;
    if (sqlite3_open_v2(path.c_str(), &second, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX, nullptr) == SQLITE_OK) {
        storage->checkpointAside(std::make_unique<Checkpointer>(second));
    } else {
        // Without it SQLite checkpoints inside commits, as it does by default.
        sqlite3_close_v2(second);
    }
    out = std::move(storage);
    return Opened::Ok;
}

}  // namespace

std::unique_ptr<Storage> openSqliteStorage(const std::string& path, std::string& error) {
    std::unique_ptr<SqliteStorage> storage;
    const Opened result = sqlitefile::openOrQuarantine(
        path, [&] { return openChecked(path, storage, error); },
        {.movedAside =
             [&](const std::string& aside) {
                 engine::log::error("storage: " + error + "; moved it to " + aside + " and started an empty database");
             },
         .moveFailed = [&] { error = "cannot use " + error + "; moving it aside failed too"; }});
    if (result != Opened::Ok) return nullptr;
    return storage;
}

}  // namespace server
