// The server's storage: one database per data folder behind a small SQL
// interface the modules share. Values are always bound as parameters, never
// pasted into the statement text. Safe to use from the server's threads.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace server {

using SqlValue = std::variant<std::nullptr_t, std::int64_t, double, std::string>;
using SqlRow = std::vector<SqlValue>;

struct SqlResult {
    bool ok = false;
    std::string error;  // set when !ok
    std::vector<SqlRow> rows;
    std::int64_t changes = 0;
    std::int64_t lastInsertId = 0;
};

class Storage {
public:
    virtual ~Storage() = default;

    // One statement with `?` placeholders bound to `params` in order.
    virtual SqlResult execute(std::string_view sql, const std::vector<SqlValue>& params = {}) = 0;
    // Runs `body` in one transaction: committed when it returns true, rolled
    // back when it returns false. Other threads wait meanwhile.
    virtual bool transaction(const std::function<bool(Storage&)>& body) = 0;

    // Brings a module's tables up to date: applies, in one transaction each,
    // the steps of `steps` that this database has not seen yet. False (with
    // `error`) when a step fails; nothing of that step remains.
    bool migrate(const std::string& module, const std::vector<std::string>& steps, std::string& error);

    // Whether several servers may share this database (PostgreSQL): work
    // that must outlive one server (pending proofs) is kept in it then.
    virtual bool sharedByServers() const { return false; }
};

// Opens or creates the SQLite database at `path` in WAL mode, after a quick
// check of the file. A file that is not a database or fails the check is
// moved aside to "<path>.unreadable-<UTC stamp>" (bytes kept, an error line
// names it) and a fresh database starts. nullptr with `error` set when the
// file cannot be used now (permissions, a lock held past the wait, a folder
// where nothing can be created). Faults of the file or the disk that
// statements meet later are logged as errors and returned as failures.
std::unique_ptr<Storage> openSqliteStorage(const std::string& path, std::string& error);

// Whether the statement begins (after white space) with `word`, an upper-case
// keyword, in any case and as a whole word.
bool sqlStartsWithWord(std::string_view sql, std::string_view word);

// Text of a value for tools and tests ("" for null).
std::string sqlText(const SqlValue& value);
std::int64_t sqlInt(const SqlValue& value, std::int64_t fallback = 0);

}  // namespace server
