// A key-value store shaped like the preference store (int, float and string
// values by key) whose every operation takes a flag choosing between the
// local preference store (false) and the cloud copy (true). The cloud copy
// is an in-memory buffer mirrored to the cloud-prefs web script through
// CloudPrefsConnector: changes are collected and written on Save(true), and
// UpdateFromCloud() reloads the whole buffer. All static; main thread.
//
//     CloudPrefs::updateReady.addListener([] { int n = CloudPrefs::GetInt("coins", true, 0); ... });
//     CloudPrefs::UpdateFromCloud();
//     CloudPrefs::SetInt("coins", 5, true);
//     CloudPrefs::Save(true);
#pragma once

#include "platform/ui/Event.h"

#include <map>
#include <string>
#include <variant>
#include <vector>

class CloudPrefsConnector;

enum class prefTypes { INT = 0, FLOAT = 1, STRING = 2 };

// "INT", "FLOAT", "STRING": how types travel to the web script.
const char* prefTypeName(prefTypes type);

class CloudPrefs {
public:
    using Value = std::variant<int, float, std::string>;

    CloudPrefs() = delete;

    static int GetInt(const std::string& key, bool fromCloud, int defaultValue = 0);
    static float GetFloat(const std::string& key, bool fromCloud, float defaultValue = 0.0f);
    static std::string GetString(const std::string& key, bool fromCloud, const std::string& defaultValue = {});
    // The local store only.
    static int GetInt(const std::string& key, int defaultValue);
    static float GetFloat(const std::string& key, float defaultValue);
    static std::string GetString(const std::string& key, const std::string& defaultValue);
    // Without it a literal default ("none") would convert to the bool flag.
    static std::string GetString(const std::string& key, const char* defaultValue) {
        return GetString(key, false, std::string(defaultValue));
    }

    static void SetInt(const std::string& key, int value, bool onCloud);
    static void SetFloat(const std::string& key, float value, bool onCloud);
    static void SetString(const std::string& key, const std::string& value, bool onCloud);
    static bool HasKey(const std::string& key, bool fromCloud);
    static void DeleteKey(const std::string& key, bool onCloud);
    static void DeleteAll(bool onCloud);
    // Local: saves the store. Cloud: starts, without waiting for answers, a
    // "DALL" (when cleared) or one "DKEY" per deleted key, then one "SVAL"
    // per set key in order of setting, and forgets the collected changes.
    static void Save(bool onCloud);
    // Empties the cloud copy (unsaved changes are lost) and asks the script
    // for the entry list; updateReady or connectionError follows.
    static void UpdateFromCloud();

    // This installation's id at the web script: "CloudPrefs_UID" of the local
    // store, made (a version 4 UUID) and stored on first use.
    static std::string uID();

    static inline ui::Event<> updateReady;
    static inline ui::Event<std::string> connectionError;

    // The buffer as it stands, for tools and tests.
    static const std::map<std::string, Value>& buffer() { return prefsBuffer; }
    static const std::vector<std::string>& pendingDeletes() { return deletedKeys; }
    static const std::vector<std::string>& pendingSets() { return dirtyKeys; }
    static bool pendingDeleteAll() { return deleteAllFlag; }
    // Forgets the buffer, the changes, the id and any pending reload (tests).
    static void resetForTests();
    // The connector tells the store when it goes, so a pending reload lets go of it.
    static void connectorGone(const CloudPrefsConnector* connector);

private:
    static void setCloud(const std::string& key, Value value, prefTypes type);
    static void clearBuffer();
    static void onReloadAnswer(const std::string& answer, int action);

    static inline std::string _uID;
    static inline std::map<std::string, Value> prefsBuffer;
    static inline std::map<std::string, prefTypes> prefsTypesBuffer;
    static inline std::vector<std::string> deletedKeys;
    static inline std::vector<std::string> dirtyKeys;
    static inline bool deleteAllFlag = false;
    static inline int pendingReloads_ = 0;
    static inline int reloadListener_ = 0;
    static inline CloudPrefsConnector* reloadConnector_ = nullptr;  // whose answers a reload listens to
};
