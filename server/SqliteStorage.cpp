// Storage on one SQLite file. WAL lets readers run beside the writer; a
// busy timeout covers a second process (a tool) touching the same file.
#include "server/Storage.h"

#include <sqlite3.h>

#include <mutex>

namespace server {

namespace {

class SqliteStorage final : public Storage {
public:
    explicit SqliteStorage(sqlite3* db) : db_(db) {}
    ~SqliteStorage() override { sqlite3_close_v2(db_); }
    SqliteStorage(const SqliteStorage&) = delete;
    SqliteStorage& operator=(const SqliteStorage&) = delete;

    SqlResult execute(std::string_view sql, const std::vector<SqlValue>& params) override {
        std::lock_guard lock(mutex_);
        SqlResult result;
        sqlite3_stmt* stmt = nullptr;
        const char* tail = nullptr;
        if (sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt, &tail) != SQLITE_OK) {
            result.error = sqlite3_errmsg(db_);
            return result;
        }
        if (!stmt) {  // only whitespace or a comment
            result.ok = true;
            return result;
        }
        if (tail && tail < sql.data() + sql.size() &&
            std::string_view(tail, static_cast<std::size_t>(sql.data() + sql.size() - tail))
                    .find_first_not_of(" \t\r\n;") != std::string_view::npos) {
            sqlite3_finalize(stmt);
            result.error = "one statement at a time";
            return result;
        }
        if (static_cast<int>(params.size()) != sqlite3_bind_parameter_count(stmt)) {
            sqlite3_finalize(stmt);
            result.error = "statement expects " + std::to_string(sqlite3_bind_parameter_count(stmt)) +
                           " values, got " + std::to_string(params.size());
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
        }
        sqlite3_finalize(stmt);
        return result;
    }

    bool transaction(const std::function<bool(Storage&)>& body) override {
        std::lock_guard lock(mutex_);
        if (!execute("BEGIN IMMEDIATE", {}).ok) return false;
        bool commit = false;
        try {
            commit = body(*this);
        } catch (...) {
            execute("ROLLBACK", {});
            throw;
        }
        if (commit && execute("COMMIT", {}).ok) return true;
        execute("ROLLBACK", {});
        return false;
    }

private:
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

    sqlite3* db_;
    std::recursive_mutex mutex_;  // transaction() calls execute() under it
};

}  // namespace

std::unique_ptr<Storage> openSqliteStorage(const std::string& path, std::string& error) {
    sqlite3* db = nullptr;
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX;
    if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
        error = "cannot open " + path + ": " + (db ? sqlite3_errmsg(db) : "out of memory");
        sqlite3_close_v2(db);
        return nullptr;
    }
    sqlite3_busy_timeout(db, 5000);
    auto storage = std::make_unique<SqliteStorage>(db);
    SqlResult wal = storage->execute("PRAGMA journal_mode=WAL", {});
    if (!wal.ok || wal.rows.empty() || sqlText(wal.rows[0][0]) != "wal") {
        error = "cannot use " + path + " as a database: " + (wal.ok ? "no WAL mode" : wal.error);
        return nullptr;
    }
    storage->execute("PRAGMA synchronous=NORMAL", {});
    storage->execute("PRAGMA foreign_keys=ON", {});
    return storage;
}

}  // namespace server
