// SQLite layout: one table `prefs(key TEXT PRIMARY KEY, type TEXT, value)`,
// type one of "int", "float", "string"; ints as INTEGER, floats as REAL (NULL
// for NaN, which SQLite cannot hold as REAL), strings as TEXT. The file is
// marked with an application id so that any other database is recognised and
// moved aside instead of being written into.
#include "platform/prefs/PreferenceStore.h"

#include "platform/engine/Log.h"
#include "platform/prefs/IntArrayText.h"
#include "platform/sqlite/SqliteFile.h"

#include <sqlite3.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <system_error>

namespace prefs {

namespace {

constexpr int kApplicationId = 0x41535046;  // "ASPF"
constexpr int kFormatVersion = 1;

using OpenResult = sqlitefile::Opened;

}  // namespace

struct PreferenceStore::Db {
    sqlite3* handle = nullptr;
    sqlite3_stmt* upsert = nullptr;
    sqlite3_stmt* remove = nullptr;

    // Opens the file as a store and loads its rows. Unreadable: the file is
    // not (or no longer) a store; Failed: it could not be opened now
    // (permissions, locked, a newer format) and must be left alone.
    static OpenResult open(const std::string& path, std::unique_ptr<Db>& out,
                           std::map<std::string, Value>& values, std::string& reason);

    ~Db() {
        sqlite3_finalize(upsert);
        sqlite3_finalize(remove);
        if (handle) sqlite3_close(handle);
    }

    std::string error() const { return handle ? sqlite3_errmsg(handle) : "out of memory"; }

    int exec(const char* sql) { return sqlite3_exec(handle, sql, nullptr, nullptr, nullptr); }

    // Runs a one-value query; returns the SQLite result code.
    int queryInt(const char* sql, long long& out) {
        sqlite3_stmt* stmt = nullptr;
        int rc = sqlite3_prepare_v2(handle, sql, -1, &stmt, nullptr);
        if (rc == SQLITE_OK) {
            rc = sqlite3_step(stmt);
            if (rc == SQLITE_ROW) {
                out = sqlite3_column_int64(stmt, 0);
                rc = SQLITE_OK;
            }
        }
        sqlite3_finalize(stmt);
        return rc;
    }
};

PreferenceStore::~PreferenceStore() = default;

OpenResult PreferenceStore::Db::open(const std::string& path, std::unique_ptr<Db>& out,
                                     std::map<std::string, Value>& values, std::string& reason) {
    auto db = std::make_unique<Db>();
    int rc = sqlite3_open_v2(path.c_str(), &db->handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        reason = db->error();
        return OpenResult::Failed;
    }
    sqlite3_busy_timeout(db->handle, 5000);
    // The message is taken before any rollback, which would replace it.
    auto fail = [&](int code) {
        reason = db->error();
        if (!sqlite3_get_autocommit(db->handle)) db->exec("ROLLBACK");
        return sqlitefile::isUnreadableCode(code) ? OpenResult::Unreadable : OpenResult::Failed;
    };

    // The look at the file and the set-up of a new one form one write
    // transaction: a second process opening the same new file waits for it
    // and then sees a whole store, never a half-made one that it would take
    // for another kind of database. A read-only file is still read (the
    // game then plays on and says that saves fail).
    rc = db->exec("BEGIN IMMEDIATE");
    const bool readOnly = (rc & 0xff) == SQLITE_READONLY;
    if (readOnly) rc = db->exec("BEGIN");
    if (rc != SQLITE_OK) return fail(rc);

    long long appId = 0, tables = 0, version = 0;
    if ((rc = db->queryInt("PRAGMA application_id", appId)) != SQLITE_OK) return fail(rc);
    if ((rc = db->queryInt("SELECT count(*) FROM sqlite_schema", tables)) != SQLITE_OK) return fail(rc);
    if ((rc = db->queryInt("PRAGMA user_version", version)) != SQLITE_OK) return fail(rc);

    if (appId == 0 && tables == 0) {
        // A new (or empty) file becomes a store.
        if (readOnly) {
            db->exec("ROLLBACK");
            reason = "the file is read-only and holds no store yet";
            return OpenResult::Failed;
        }
        std::string create =
            "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL, value);"
            "PRAGMA application_id = " +
            std::to_string(kApplicationId) +
            ";"
            "PRAGMA user_version = " +
            std::to_string(kFormatVersion) + ";";
        if ((rc = db->exec(create.c_str())) != SQLITE_OK) return fail(rc);
    } else if (appId != kApplicationId) {
        db->exec("ROLLBACK");
        reason = "not a preference store (another kind of database)";
        return OpenResult::Unreadable;
    } else if (version > kFormatVersion) {
        db->exec("ROLLBACK");
        reason = "written by a newer version of the game (format " + std::to_string(version) + ")";
        return OpenResult::Failed;
    } else {
        std::string check;
        if ((rc = sqlitefile::quickCheck(db->handle, check)) != SQLITE_OK) return fail(rc);
        if (check != "ok") {
            db->exec("ROLLBACK");
            // The report lists every bad page; its first lines say enough.
            std::size_t cut = check.find('\n');
            if (cut != std::string::npos) cut = check.find('\n', cut + 1);
            reason = "integrity check failed: " + check.substr(0, cut);
            for (char& c : reason)
                if (c == '\n') c = ' ';
            return OpenResult::Unreadable;
        }
    }
    if ((rc = db->exec("COMMIT")) != SQLITE_OK) return fail(rc);
    if ((rc = db->exec("PRAGMA journal_mode = DELETE; PRAGMA synchronous = FULL")) != SQLITE_OK)
        return fail(rc);

    sqlite3_stmt* stmt = nullptr;
    rc = sqlite3_prepare_v2(db->handle, "SELECT key, type, value FROM prefs", -1, &stmt, nullptr);
    if (rc != SQLITE_OK) {
        reason = db->error();
        // The table is missing or has another shape: not our store.
        return OpenResult::Unreadable;
    }
    std::map<std::string, Value> loaded;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        auto text = [&](int col) {
            const void* p = sqlite3_column_blob(stmt, col);
            return p ? std::string(static_cast<const char*>(p),
                                   static_cast<std::size_t>(sqlite3_column_bytes(stmt, col)))
                     : std::string();
        };
        std::string key = text(0), type = text(1);
        int valueType = sqlite3_column_type(stmt, 2);
        if (type == "int" && valueType == SQLITE_INTEGER) {
            long long v = sqlite3_column_int64(stmt, 2);
            if (v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max()) {
                loaded[key] = static_cast<int>(v);
                continue;
            }
        } else if (type == "float" && (valueType == SQLITE_FLOAT || valueType == SQLITE_INTEGER)) {
            loaded[key] = static_cast<float>(sqlite3_column_double(stmt, 2));
            continue;
        } else if (type == "float" && valueType == SQLITE_NULL) {
            loaded[key] = std::numeric_limits<float>::quiet_NaN();
            continue;
        } else if (type == "string" && (valueType == SQLITE_TEXT || valueType == SQLITE_BLOB)) {
            loaded[key] = text(2);
            continue;
        }
        engine::log::warn("Preference store " + path + ": skipping key \"" + key +
                          "\" with an unknown type or value");
    }
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE) return fail(rc);

    rc = sqlite3_prepare_v2(db->handle, "INSERT OR REPLACE INTO prefs (key, type, value) VALUES (?1, ?2, ?3)",
                            -1, &db->upsert, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_prepare_v2(db->handle, "DELETE FROM prefs WHERE key = ?1", -1, &db->remove, nullptr);
    if (rc != SQLITE_OK) return fail(rc);

    values = std::move(loaded);
    out = std::move(db);
    return OpenResult::Ok;
}

std::unique_ptr<PreferenceStore> PreferenceStore::open(const std::string& path) {
    std::unique_ptr<PreferenceStore> s(new PreferenceStore());
    s->path_ = path;
    if (path.empty()) return s;

    std::error_code ec;
    std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);

    std::string reason;
    const OpenResult result = sqlitefile::openOrQuarantine(
        path, [&] { return Db::open(path, s->db_, s->values_, reason); },
        {.movedAside =
             [&](const std::string& aside) {
                 engine::log::warn("Preference store " + path + " could not be read (" + reason + "); moved it to " +
                                   aside + " and started an empty store");
             },
         .moveFailed = [&] { reason += "; moving it aside failed too"; }});
    if (result != OpenResult::Ok) {
        engine::log::error("Preference store " + path + " could not be opened (" + reason +
                           "); settings and progress are kept in memory only and will not be saved");
        s->db_.reset();
        s->values_.clear();
        s->openError_ = reason;
    }
    return s;
}

int PreferenceStore::getInt(const std::string& key, int defaultValue) const {
    auto it = values_.find(key);
    if (it == values_.end()) return defaultValue;
    const int* v = std::get_if<int>(&it->second);
    return v ? *v : defaultValue;
}

float PreferenceStore::getFloat(const std::string& key, float defaultValue) const {
    auto it = values_.find(key);
    if (it == values_.end()) return defaultValue;
    const float* v = std::get_if<float>(&it->second);
    return v ? *v : defaultValue;
}

std::string PreferenceStore::getString(const std::string& key, const std::string& defaultValue) const {
    auto it = values_.find(key);
    if (it == values_.end()) return defaultValue;
    const std::string* v = std::get_if<std::string>(&it->second);
    return v ? *v : defaultValue;
}

bool PreferenceStore::hasKey(const std::string& key) const {
    return values_.count(key) > 0;
}

void PreferenceStore::setInt(const std::string& key, int value) {
    values_[key] = value;
    dirty_[key] = true;
}

void PreferenceStore::setFloat(const std::string& key, float value) {
    values_[key] = value;
    dirty_[key] = true;
}

void PreferenceStore::setString(const std::string& key, const std::string& value) {
    values_[key] = value;
    dirty_[key] = true;
}

void PreferenceStore::deleteKey(const std::string& key) {
    if (values_.erase(key) > 0 || !clearAll_) dirty_[key] = false;
}

void PreferenceStore::deleteAll() {
    values_.clear();
    dirty_.clear();
    clearAll_ = true;
}

bool PreferenceStore::save() {
    if (dirty_.empty() && !clearAll_) return true;
    if (!db_) {
        if (path_.empty()) {  // an in-memory store has nothing to flush
            dirty_.clear();
            clearAll_ = false;
            return true;
        }
        lastSaveError_ = "the store file could not be opened (" + openError_ + ")";
        engine::log::error("Preference store " + path_ + " is not open; changes are not saved");
        return false;
    }
    sqlite3* h = db_->handle;
    int rc = db_->exec("BEGIN IMMEDIATE");
    if (rc == SQLITE_OK && clearAll_) rc = db_->exec("DELETE FROM prefs");
    for (auto it = dirty_.begin(); rc == SQLITE_OK && it != dirty_.end(); ++it) {
        const std::string& key = it->first;
        sqlite3_stmt* stmt = it->second ? db_->upsert : db_->remove;
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
        sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        if (it->second) {
            const Value& v = values_.at(key);
            if (const int* i = std::get_if<int>(&v)) {
                sqlite3_bind_text(stmt, 2, "int", -1, SQLITE_STATIC);
                sqlite3_bind_int(stmt, 3, *i);
            } else if (const float* f = std::get_if<float>(&v)) {
                sqlite3_bind_text(stmt, 2, "float", -1, SQLITE_STATIC);
                if (std::isnan(*f))
                    sqlite3_bind_null(stmt, 3);
                else
                    sqlite3_bind_double(stmt, 3, static_cast<double>(*f));
            } else {
                const std::string& s = std::get<std::string>(v);
                sqlite3_bind_text(stmt, 2, "string", -1, SQLITE_STATIC);
                sqlite3_bind_text(stmt, 3, s.data(), static_cast<int>(s.size()), SQLITE_STATIC);
            }
        }
        rc = sqlite3_step(stmt);
        if (rc == SQLITE_DONE) rc = SQLITE_OK;
        sqlite3_reset(stmt);
    }
    if (rc == SQLITE_OK) rc = db_->exec("COMMIT");
    if (rc != SQLITE_OK) {
        std::string message = sqlite3_errmsg(h);
        if (!sqlite3_get_autocommit(h)) db_->exec("ROLLBACK");
        engine::log::error("Preference store " + path_ + " could not be saved (" + message +
                           "); the changes stay pending");
        lastSaveError_ = message;
        return false;
    }
    dirty_.clear();
    clearAll_ = false;
    lastSaveError_.clear();
    return true;
}

std::vector<int> PreferenceStore::getIntArray(const std::string& key) const {
    auto it = values_.find(key);
    if (it == values_.end()) return {};
    const std::string* text = std::get_if<std::string>(&it->second);
    return text ? readIntArray(*text) : std::vector<int>{};
}

void PreferenceStore::setIntArray(const std::string& key, const std::vector<int>& values) {
    setString(key, encodeIntArray(values));
}

namespace {
std::unique_ptr<PreferenceStore>& current() {
    static std::unique_ptr<PreferenceStore> s;
    return s;
}
}  // namespace

PreferenceStore& store() {
    auto& s = current();
    if (!s) s = PreferenceStore::open("");
    return *s;
}

PreferenceStore& installStore(std::unique_ptr<PreferenceStore> s) {
    if (!s) s = PreferenceStore::open("");
    current() = std::move(s);
    return *current();
}

}  // namespace prefs
