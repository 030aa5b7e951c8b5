/*
 * Carries out schema migration and the small text and value conversions around the abstract
 * Storage. Migration goes through the virtual execute and transaction, so it works with whichever
 * database implements them, and it keeps one version number per module in a table of its own. The
 * value helpers turn a column's variant into text or an integer whatever type it holds, and
 * migration reads its version numbers through them.
 */
#include "server/Storage.h"

#include <cctype>
#include <cstdlib>

namespace server {

bool sqlStartsWithWord(std::string_view sql, std::string_view word) {
    std::size_t i = 0;
    while (i < sql.size() && std::isspace(static_cast<unsigned char>(sql[i]))) ++i;
    // i never passes the size, so the subtraction cannot wrap, and this check keeps the loop below
    // inside the text.
    if (sql.size() - i < word.size()) return false;
    for (std::size_t k = 0; k < word.size(); ++k)
        if (std::toupper(static_cast<unsigned char>(sql[i + k])) != word[k]) return false;
    const std::size_t after = i + word.size();
    // "  select 1" with SELECT gives after = 8, a space, so true; "SELECTED" gives after = 6, an
    // E, so false.
    return after == sql.size() || !std::isalnum(static_cast<unsigned char>(sql[after]));
}

bool Storage::migrate(const std::string& module, const std::vector<std::string>& steps, std::string& error) {
    SqlResult r = execute(
        "CREATE TABLE IF NOT EXISTS schema_versions (module TEXT PRIMARY KEY, version INTEGER NOT NULL)");
    if (!r.ok) {
        error = r.error;
        return false;
    }
    r = execute("SELECT version FROM schema_versions WHERE module = ?", {module});
    if (!r.ok) {
        error = r.error;
        return false;
    }
    // The version is the count of steps applied: with 2 of 4 done, the loop starts at index 2 and
    // records versions 3 and 4. Steps may therefore only be appended, never reordered or removed.
    const std::int64_t have = r.rows.empty() ? 0 : sqlInt(r.rows[0][0]);
    for (std::size_t i = static_cast<std::size_t>(have); i < steps.size(); ++i) {
        const auto version = static_cast<std::int64_t>(i + 1);
        const bool ok = transaction([&](Storage& s) {
            // Read again inside the write transaction: another process on the
            // same file (two clients with the built-in server) may have
            // applied the step since the version was read above.
            SqlResult current = s.execute("SELECT version FROM schema_versions WHERE module = ?", {module});
            if (!current.ok) {
                error = current.error;
                return false;
            }
            if (!current.rows.empty() && sqlInt(current.rows[0][0]) >= version) return true;
            SqlResult step = s.execute(steps[i]);
            if (!step.ok) {
                error = module + " schema step " + std::to_string(version) + ": " + step.error;
                return false;
            }
            // Written in the step's own transaction, so a step is never kept without its version
            // or recorded without its effect.
            step = s.execute(
                "INSERT INTO schema_versions (module, version) VALUES (?, ?) "
                "ON CONFLICT(module) DO UPDATE SET version = excluded.version",
                {module, version});
            if (!step.ok) error = step.error;
            return step.ok;
        });
        if (!ok) return false;
    }
    return true;
}

std::string sqlText(const SqlValue& value) {
    if (auto s = std::get_if<std::string>(&value)) return *s;
    if (auto i = std::get_if<std::int64_t>(&value)) return std::to_string(*i);
    if (auto d = std::get_if<double>(&value)) return std::to_string(*d);
    return {};
}

std::int64_t sqlInt(const SqlValue& value, std::int64_t fallback) {
    if (auto i = std::get_if<std::int64_t>(&value)) return *i;
    if (auto d = std::get_if<double>(&value)) return static_cast<std::int64_t>(*d);
    if (auto s = std::get_if<std::string>(&value)) {
        char* end = nullptr;
        const long long v = std::strtoll(s->c_str(), &end, 10);
        // The whole text must be a number: "42" gives 42, while "42x" and "" give the fallback.
        if (end && end != s->c_str() && *end == '\0') return v;
    }
    return fallback;
}

}  // namespace server
