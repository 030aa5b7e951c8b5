#include "server/PostgresStorage.h"

#include "platform/engine/Log.h"

#include <pqxx/pqxx>

#include <cctype>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <shared_mutex>

namespace server {

namespace {

// Replaces whole words outside quotes, case-insensitively.
std::string replaceWord(const std::string& sql, std::string_view word, std::string_view with) {
    std::string out;
    char quote = 0;
    for (std::size_t i = 0; i < sql.size();) {
        const char c = sql[i];
        if (quote) {
            out.push_back(c);
            if (c == quote) quote = 0;
            ++i;
            continue;
        }
        if (c == '\'' || c == '"') {
            quote = c;
            out.push_back(c);
            ++i;
            continue;
        }
        const bool boundaryBefore = i == 0 || !(std::isalnum(static_cast<unsigned char>(sql[i - 1])) || sql[i - 1] == '_');
        if (boundaryBefore && sql.size() - i >= word.size()) {
            bool match = true;
            for (std::size_t k = 0; k < word.size() && match; ++k)
                match = std::toupper(static_cast<unsigned char>(sql[i + k])) == word[k];
            const std::size_t after = i + word.size();
            const bool boundaryAfter =
                after == sql.size() || !(std::isalnum(static_cast<unsigned char>(sql[after])) || sql[after] == '_');
            if (match && boundaryAfter) {
                out += with;
                i = after;
                continue;
            }
        }
        out.push_back(c);
        ++i;
    }
    return out;
}

SqlValue fromField(const pqxx::field& f) {
    if (f.is_null()) return nullptr;
    const std::string text = f.c_str();
    switch (f.type()) {
        case 20:  // int8
        case 21:  // int2
        case 23:  // int4
            return static_cast<std::int64_t>(std::stoll(text));
        case 16:  // bool
            return std::int64_t{text == "t" ? 1 : 0};
        case 700:   // float4
        case 701:   // float8
            return std::stod(text);
        case 1700: {  // numeric: SUM() of integers arrives as one
            if (text.find_first_of(".eE") == std::string::npos) return static_cast<std::int64_t>(std::stoll(text));
            return std::stod(text);
        }
        default: return text;
    }
}

std::string paramText(const SqlValue& v) {
    if (auto i = std::get_if<std::int64_t>(&v)) return std::to_string(*i);
    if (auto d = std::get_if<double>(&v)) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.17g", *d);
        return buf;
    }
    if (auto s = std::get_if<std::string>(&v)) return *s;
    return {};
}

// Statements the modules run again and again are prepared once per
// connection and named after their text, so the server parses and plans
// each only once. Schema statements, and texts past the bound (one-off
// statements of tools), go as they are.
constexpr std::size_t kMaxPreparedTexts = 512;

bool preparable(std::string_view text) {
    for (std::string_view word : {"SELECT", "INSERT", "UPDATE", "DELETE", "WITH"})
        if (sqlStartsWithWord(text, word)) return true;
    return false;
}

struct Statement {
    std::string text;  // in PostgreSQL's dialect
    std::string name;  // of its prepared statement, "" when it is not to be prepared
};

// The PostgreSQL form of a module's statement text, translated once: every
// worker looks it up for every statement, so readers share the lock.
Statement statementFor(std::string_view sql) {
    static std::shared_mutex mutex;
    static std::map<std::string, Statement, std::less<>> known;
    {
        std::shared_lock lock(mutex);
        if (auto it = known.find(sql); it != known.end()) return it->second;
    }
    Statement statement{postgresDialect(sql), {}};
    if (!preparable(statement.text)) return statement;
    std::lock_guard lock(mutex);
    if (auto it = known.find(sql); it != known.end()) return it->second;
    if (known.size() >= kMaxPreparedTexts) return statement;
    statement.name = "airstrafe_" + std::to_string(known.size());
    return known.emplace(std::string(sql), std::move(statement)).first->second;
}

SqlResult run(pqxx::transaction_base& work, std::string_view sql, const std::vector<SqlValue>& params) {
    SqlResult result;
    const Statement statement = statementFor(sql);
    const std::string& text = statement.text;
    const std::string& name = statement.name;
    std::vector<std::string> storage;
    storage.reserve(params.size());
    std::vector<const char*> values;
    values.reserve(params.size());
    for (const auto& p : params) {
        storage.push_back(paramText(p));
        values.push_back(std::holds_alternative<std::nullptr_t>(p) ? nullptr : storage.back().c_str());
    }
    pqxx::result r;
    if (name.empty()) {
        r = work.exec_params(text, pqxx::prepare::make_dynamic_params(values));
    } else {
        work.conn().prepare(name, text);  // registers once per connection; prepared at first use
        r = work.exec_prepared(name, pqxx::prepare::make_dynamic_params(values));
    }
    for (const auto& row : r) {
        SqlRow out;
        out.reserve(row.size());
        for (const auto& f : row) out.push_back(fromField(f));
        result.rows.push_back(std::move(out));
    }
    result.changes = static_cast<std::int64_t>(r.affected_rows());
    result.ok = true;
    return result;
}

// The statements of one transaction on one connection.
class TransactionStorage final : public Storage {
public:
    explicit TransactionStorage(pqxx::work& work) : work_(work) {}
    SqlResult execute(std::string_view sql, const std::vector<SqlValue>& params) override {
        // A failed statement aborts a PostgreSQL transaction; a savepoint
        // keeps the others, as SQLite would. Savepoints of one name stack,
        // and the rollback goes to the newest: no release needed (one round
        // trip less per statement).
        SqlResult result;
        try {
            work_.exec0("SAVEPOINT statement");
            result = run(work_, sql, params);
        } catch (const std::exception& e) {
            result = SqlResult{};
            result.error = e.what();
            try {
                work_.exec0("ROLLBACK TO SAVEPOINT statement");
            } catch (const std::exception&) {
                // The connection is gone; the commit fails and says so.
            }
        }
        return result;
    }
    bool transaction(const std::function<bool(Storage&)>& body) override { return body(*this); }

private:
    pqxx::work& work_;
};

class PostgresStorage final : public Storage {
public:
    PostgresStorage(std::string url, std::deque<std::unique_ptr<pqxx::connection>> pool)
        : url_(std::move(url)), idle_(std::move(pool)) {}

    SqlResult execute(std::string_view sql, const std::vector<SqlValue>& params) override {
        SqlResult result;
        // On its own, a statement commits by itself: one round trip, not
        // three with BEGIN and COMMIT.
        withConnection([&](pqxx::connection& c) {
            pqxx::nontransaction work(c);
            result = run(work, sql, params);
        }, result.error);
        if (!result.error.empty()) result.ok = false;
        return result;
    }

    bool sharedByServers() const override { return true; }

    bool transaction(const std::function<bool(Storage&)>& body) override {
        bool committed = false;
        std::string error;
        withConnection([&](pqxx::connection& c) {
            pqxx::work work(c);
            TransactionStorage inner(work);
            if (body(inner)) {
                work.commit();
                committed = true;
            }
        }, error);
        if (!error.empty()) engine::log::warn("storage: transaction failed: " + error);
        return committed && error.empty();
    }

private:
    template <typename F>
    void withConnection(F&& use, std::string& error) {
        std::unique_ptr<pqxx::connection> c = take();
        try {
            if (!c || !c->is_open()) c = std::make_unique<pqxx::connection>(url_);
            use(*c);
        } catch (const pqxx::broken_connection& e) {
            error = e.what();
            c.reset();  // a new one next time
        } catch (const std::exception& e) {
            error = e.what();
        }
        give(std::move(c));
    }

    std::unique_ptr<pqxx::connection> take() {
        std::unique_lock lock(mutex_);
        available_.wait(lock, [&] { return !idle_.empty(); });
        // The most recently used first: while load is light a few backends
        // (with their caches warm) do the work instead of every one in turn.
        auto c = std::move(idle_.back());
        idle_.pop_back();
        return c;
    }

    void give(std::unique_ptr<pqxx::connection> c) {
        std::lock_guard lock(mutex_);
        idle_.push_back(std::move(c));  // may be empty: reconnects on next use
        available_.notify_one();
    }

    std::string url_;
    std::mutex mutex_;
    std::condition_variable available_;
    std::deque<std::unique_ptr<pqxx::connection>> idle_;
};

}  // namespace

std::string postgresDialect(std::string_view sql) {
    std::string out;
    out.reserve(sql.size() + 8);
    char quote = 0;
    int n = 0;
    for (char c : sql) {
        if (quote) {
            if (c == quote) quote = 0;
            out.push_back(c);
        } else if (c == '\'' || c == '"') {
            quote = c;
            out.push_back(c);
        } else if (c == '?') {
            out += "$" + std::to_string(++n);
        } else {
            out.push_back(c);
        }
    }
    if (sqlStartsWithWord(out, "CREATE") || sqlStartsWithWord(out, "ALTER")) {
        out = replaceWord(out, "INTEGER PRIMARY KEY", "BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY");
        out = replaceWord(out, "INTEGER", "BIGINT");
        out = replaceWord(out, "REAL", "DOUBLE PRECISION");
        out = replaceWord(out, "BLOB", "BYTEA");
    }
    return out;
}

bool isPostgresUrl(std::string_view url) {
    return url.rfind("postgresql://", 0) == 0 || url.rfind("postgres://", 0) == 0;
}

std::unique_ptr<Storage> openPostgresStorage(const std::string& url, std::string& error, int connections) {
    std::deque<std::unique_ptr<pqxx::connection>> pool;
    try {
        for (int i = 0; i < std::max(1, connections); ++i) pool.push_back(std::make_unique<pqxx::connection>(url));
    } catch (const std::exception& e) {
        // The message names host and database, never the password.
        error = std::string("cannot connect to PostgreSQL: ") + e.what();
        return nullptr;
    }
    return std::make_unique<PostgresStorage>(url, std::move(pool));
}

}  // namespace server
