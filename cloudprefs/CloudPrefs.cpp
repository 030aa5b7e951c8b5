/*
 * Serves reads and writes by key from the local preference store or from two parallel in-memory
 * maps, one of values and one of types, which hold the same keys. Cloud writes change the maps at
 * once and note the key in dirtyKeys or deletedKeys, never in both. Save(true) turns those lists
 * and deleteAllFlag into connector queries. A reload empties everything first and fills the maps
 * when onReloadAnswer gets the list, without marking the loaded keys as changed.
 */
#include "cloudprefs/CloudPrefs.h"

#include "cloudprefs/CloudPrefsConnector.h"
#include "cloudprefs/JsonHelper.h"
#include "cloudprefs/Uuid.h"
#include "core/PrefKeys.h"
#include "platform/prefs/PreferenceStore.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <optional>

namespace {

struct CloudPrefsEntry {
    std::string key;
    std::string value;
    std::string type;
};

// nlohmann finds this by argument-dependent lookup, so it must stay in the namespace of
// CloudPrefsEntry. A missing member, or one that is not a string, throws; JsonArray catches that,
// and the whole list then counts as unreadable.
void from_json(const nlohmann::json& j, CloudPrefsEntry& e) {
    j.at("key").get_to(e.key);
    j.at("value").get_to(e.value);
    j.at("type").get_to(e.type);
}

std::optional<prefTypes> parseTypeName(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    if (text == "INT") return prefTypes::INT;
    if (text == "FLOAT") return prefTypes::FLOAT;
    if (text == "STRING") return prefTypes::STRING;
    return std::nullopt;
}

template <class T>
std::optional<T> parseNumber(const std::string& text) {
    T value{};
    const char* first = text.data();
    const char* last = first + text.size();
    // from_chars stops at the first character it cannot use, hence the check that it reached the
    // end. As a 32-bit int, "12" gives 12, while "12abc" and "1.5" stop early and "5000000000"
    // overflows, so those three give nullopt.
    auto [end, ec] = std::from_chars(first, last, value);
    if (ec != std::errc() || end != last || text.empty()) return std::nullopt;
    return value;
}

// Decimal text with '.' as the point, the shortest that reads back the same.
std::string numberText(float value) {
    std::array<char, 32> buf{};
    auto [end, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), value);
    return ec == std::errc() ? std::string(buf.data(), end) : std::string("0");
}

void removeAll(std::vector<std::string>& list, const std::string& key) {
    list.erase(std::remove(list.begin(), list.end(), key), list.end());
}

}  // namespace

const char* prefTypeName(prefTypes type) {
    switch (type) {
        case prefTypes::INT: return "INT";
        case prefTypes::FLOAT: return "FLOAT";
        case prefTypes::STRING: return "STRING";
    }
    return "";
}

// --- Reads ---

int CloudPrefs::GetInt(const std::string& key, bool fromCloud, int defaultValue) {
    if (!fromCloud) return prefs::store().getInt(key, defaultValue);
    auto it = prefsBuffer.find(key);
    auto type = prefsTypesBuffer.find(key);
    // The recorded type must match exactly, with no conversion: a key held as FLOAT gives the
    // default here, even though HasKey is true for it.
    if (it == prefsBuffer.end() || type == prefsTypesBuffer.end() || type->second != prefTypes::INT) return defaultValue;
    const int* v = std::get_if<int>(&it->second);
    return v ? *v : defaultValue;
}

float CloudPrefs::GetFloat(const std::string& key, bool fromCloud, float defaultValue) {
    if (!fromCloud) return prefs::store().getFloat(key, defaultValue);
    auto it = prefsBuffer.find(key);
    auto type = prefsTypesBuffer.find(key);
    if (it == prefsBuffer.end() || type == prefsTypesBuffer.end() || type->second != prefTypes::FLOAT)
        return defaultValue;
    const float* v = std::get_if<float>(&it->second);
    return v ? *v : defaultValue;
}

std::string CloudPrefs::GetString(const std::string& key, bool fromCloud, const std::string& defaultValue) {
    if (!fromCloud) return prefs::store().getString(key, defaultValue);
    auto it = prefsBuffer.find(key);
    auto type = prefsTypesBuffer.find(key);
    if (it == prefsBuffer.end() || type == prefsTypesBuffer.end() || type->second != prefTypes::STRING)
        return defaultValue;
    const std::string* v = std::get_if<std::string>(&it->second);
    return v ? *v : defaultValue;
}

int CloudPrefs::GetInt(const std::string& key, int defaultValue) { return GetInt(key, false, defaultValue); }
float CloudPrefs::GetFloat(const std::string& key, float defaultValue) { return GetFloat(key, false, defaultValue); }
std::string CloudPrefs::GetString(const std::string& key, const std::string& defaultValue) {
    return GetString(key, false, defaultValue);
}

bool CloudPrefs::HasKey(const std::string& key, bool fromCloud) {
    return fromCloud ? prefsBuffer.count(key) > 0 : prefs::store().hasKey(key);
}

// --- Writes ---

void CloudPrefs::setCloud(const std::string& key, Value value, prefTypes type) {
    prefsBuffer[key] = std::move(value);
    prefsTypesBuffer[key] = type;
    // Takes back an unsaved delete: after DeleteKey and then SetInt on the same key, Save sends no
    // DKEY for it.
    removeAll(deletedKeys, key);
    dirtyKeys.push_back(key);
}

void CloudPrefs::SetInt(const std::string& key, int value, bool onCloud) {
    if (onCloud)
        setCloud(key, value, prefTypes::INT);
    else
        prefs::store().setInt(key, value);
}

void CloudPrefs::SetFloat(const std::string& key, float value, bool onCloud) {
    if (onCloud)
        setCloud(key, value, prefTypes::FLOAT);
    else
        prefs::store().setFloat(key, value);
}

void CloudPrefs::SetString(const std::string& key, const std::string& value, bool onCloud) {
    if (onCloud)
        setCloud(key, value, prefTypes::STRING);
    else
        prefs::store().setString(key, value);
}

void CloudPrefs::DeleteKey(const std::string& key, bool onCloud) {
    if (!onCloud) {
        prefs::store().deleteKey(key);
        return;
    }
    prefsBuffer.erase(key);
    prefsTypesBuffer.erase(key);
    removeAll(dirtyKeys, key);
    deletedKeys.push_back(key);
}

// Leaves deleteAllFlag alone, so each caller has to settle it: DeleteAll sets it, while a reload
// and the test reset clear it.
void CloudPrefs::clearBuffer() {
    prefsBuffer.clear();
    prefsTypesBuffer.clear();
    deletedKeys.clear();
    dirtyKeys.clear();
}

void CloudPrefs::DeleteAll(bool onCloud) {
    if (!onCloud) {
        prefs::store().deleteAll();
        return;
    }
    // Changes collected so far are pointless once everything goes. Sets made after this call
    // collect anew and are sent behind the DALL.
    clearBuffer();
    deleteAllFlag = true;
}

void CloudPrefs::Save(bool onCloud) {
    if (!onCloud) {
        prefs::store().save();
        return;
    }
    CloudPrefsConnector* connector = CloudPrefsConnector::Instance();
    if (deleteAllFlag) {
        connector->SendQuery(QueryType::DALL);
    } else {
        for (const std::string& key : deletedKeys) connector->SendQuery(QueryType::DKEY, key);
    }
    for (const std::string& key : dirtyKeys) {
        // The value is looked up at save time, so the query carries what the buffer holds now.
        auto it = prefsBuffer.find(key);
        auto type = prefsTypesBuffer.find(key);
        if (it == prefsBuffer.end() || type == prefsTypesBuffer.end()) continue;
        std::string text;
        if (const int* i = std::get_if<int>(&it->second))
            text = std::to_string(*i);
        else if (const float* f = std::get_if<float>(&it->second))
            text = numberText(*f);
        else
            text = std::get<std::string>(it->second);
        connector->SendQuery(QueryType::SVAL, key, text, prefTypeName(type->second));
    }
    deletedKeys.clear();
    dirtyKeys.clear();
    deleteAllFlag = false;
}

// --- Reload ---

void CloudPrefs::UpdateFromCloud() {
    clearBuffer();
    deleteAllFlag = false;
    CloudPrefsConnector* connector = CloudPrefsConnector::Instance();
    // One listener serves overlapping reloads on the same connector: a second call while one is
    // pending only raises the count to 2. With a new connector, the listener on the old one is
    // removed and counting restarts from 0, since the old answers will no longer be heard.
    if (reloadConnector_ != connector || pendingReloads_ == 0) {
        if (reloadConnector_) reloadConnector_->responseCallback.removeListener(reloadListener_);
        pendingReloads_ = 0;
        reloadConnector_ = connector;
        reloadListener_ = connector->responseCallback.addListener(
            [](std::string answer, QueryType action) { onReloadAnswer(answer, static_cast<int>(action)); });
    }
    ++pendingReloads_;
    connector->SendQuery(QueryType::UPDT);
}

// Only the answer to "UPDT" completes a reload: the answers of a save that
// arrive meanwhile say nothing about the stored entries.
void CloudPrefs::onReloadAnswer(const std::string& answer, int action) {
    if (action != static_cast<int>(QueryType::UPDT)) return;
    // The count and the listener are settled before any event is raised, so a listener of
    // updateReady or connectionError can call UpdateFromCloud again and get a fresh registration.
    // With two reloads pending, the first answer lowers the count to 1 and is still loaded below.
    if (--pendingReloads_ <= 0) {
        pendingReloads_ = 0;
        if (reloadConnector_) reloadConnector_->responseCallback.removeListener(reloadListener_);
        reloadConnector_ = nullptr;
    }
    const std::string prefix = CloudPrefsConnector::GetErrorString();
    // Failures come through the same callback as answers, told apart only by this prefix at the
    // very start. With the default code, "PRFSCLD_ERROR.HTTP 404" is passed on as "HTTP 404".
    if (answer.rfind(prefix, 0) == 0) {
        connectionError.invoke(answer.substr(prefix.size()));
        return;
    }
    const auto entries = JsonHelper::JsonArray<CloudPrefsEntry>(answer);
    if (!entries) {
        connectionError.invoke("the web script's entry list cannot be read");
        return;
    }
    for (const CloudPrefsEntry& e : *entries) {
        const auto type = parseTypeName(e.type);
        if (!type) continue;
        // An entry whose text is not of its type is left out; a key listed
        // twice keeps its last entry.
        if (*type == prefTypes::INT) {
            const auto v = parseNumber<int>(e.value);
            if (!v) continue;
            prefsBuffer[e.key] = *v;
        } else if (*type == prefTypes::FLOAT) {
            const auto v = parseNumber<float>(e.value);
            if (!v) continue;
            prefsBuffer[e.key] = *v;
        } else {
            prefsBuffer[e.key] = e.value;
        }
        // Reached only once the value has been accepted, which keeps the keys of both maps the
        // same.
        prefsTypesBuffer[e.key] = *type;
    }
    updateReady.invoke();
}

std::string CloudPrefs::uID() {
    // Looks in memory, then in the local store, and only then makes an id. A new one is saved at
    // once so that the next run finds it.
    if (!_uID.empty()) return _uID;
    prefs::PreferenceStore& s = prefs::store();
    _uID = s.getString(core::keys::kCloudPrefsUID);
    if (_uID.empty()) {
        _uID = cloudprefs::makeUuidV4();
        s.setString(core::keys::kCloudPrefsUID, _uID);
        s.save();
    }
    return _uID;
}

void CloudPrefs::resetForTests() {
    clearBuffer();
    deleteAllFlag = false;
    // Drops only the cached id; uID() reads the local store again on its next call.
    _uID.clear();
    if (reloadConnector_) reloadConnector_->responseCallback.removeListener(reloadListener_);
    reloadConnector_ = nullptr;
    pendingReloads_ = 0;
    updateReady.removeAllListeners();
    connectionError.removeAllListeners();
}

void CloudPrefs::connectorGone(const CloudPrefsConnector* connector) {
    // Connectors that carry no reload report here too, so the address is compared first. Clearing
    // the pointer keeps a later UpdateFromCloud from removing a listener on a destroyed object.
    if (connector != reloadConnector_) return;
    reloadConnector_ = nullptr;
    pendingReloads_ = 0;
}
