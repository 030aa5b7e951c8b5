// The persistent key-value store: int, float and string values under string
// keys. Writes take effect in memory at once; save() writes every change to
// the file in one durable transaction, so a kill right after a save loses
// nothing. Game code uses the process-wide store through prefs::store().
#pragma once

#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace prefs {

using Value = std::variant<int, float, std::string>;

class PreferenceStore {
public:
    // Opens (or creates) the store file. A file that cannot be read as a
    // store is moved aside (a log line names the new name) and a fresh store
    // is started; it is never silently overwritten. An empty path gives a
    // store that lives in memory only.
    static std::unique_ptr<PreferenceStore> open(const std::string& path);
    virtual ~PreferenceStore();

    // Reads return the default when the key is missing or holds another type.
    int getInt(const std::string& key, int defaultValue = 0) const;
    float getFloat(const std::string& key, float defaultValue = 0.0f) const;
    std::string getString(const std::string& key, const std::string& defaultValue = {}) const;
    bool hasKey(const std::string& key) const;

    void setInt(const std::string& key, int value);
    void setFloat(const std::string& key, float value);
    void setString(const std::string& key, const std::string& value);
    void deleteKey(const std::string& key);
    void deleteAll();

    // Flushes every change since the last save; false (with a log line) when
    // the file could not be written, in which case the changes stay pending.
    bool save();
    // Changes that no save has written yet (after a failed save, or before
    // the first one); what a player would lose if the game ended now.
    bool hasUnsavedChanges() const { return !dirty_.empty() || clearAll_; }
    // Why the last save failed; empty after a save that worked.
    const std::string& lastSaveError() const { return lastSaveError_; }
    // False when the file could not be opened and the store lives in memory.
    bool isOpen() const { return db_ != nullptr || path_.empty(); }
    // Why the file could not be opened; empty when it was.
    const std::string& openError() const { return openError_; }

    // Integer arrays in their stored text form (IntArrayText.h). A missing
    // key or a text that does not decode reads as an empty array.
    std::vector<int> getIntArray(const std::string& key) const;
    void setIntArray(const std::string& key, const std::vector<int>& values);

    // Every key and value, for tools.
    const std::map<std::string, Value>& all() const { return values_; }
    const std::string& path() const { return path_; }

private:
    PreferenceStore() = default;
    struct Db;
    std::unique_ptr<Db> db_;
    std::string path_;
    std::map<std::string, Value> values_;
    std::map<std::string, bool> dirty_;  // key -> written (false: deleted)
    bool clearAll_ = false;
    std::string lastSaveError_;
    std::string openError_;
};

// The process-wide store the game reads and writes. Until one is installed
// it is an in-memory store.
PreferenceStore& store();
// Installs a store (the previous one is dropped); returns it.
PreferenceStore& installStore(std::unique_ptr<PreferenceStore> s);

}  // namespace prefs
