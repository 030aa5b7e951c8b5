/*
 * Builds the process settings by layering sources over one Settings value: built-in JSON, then a
 * user JSON file, then environment variables. A JSON source is applied to a copy that replaces the
 * target only when the whole document passes, whereas each environment value is taken or dropped
 * alone. Member tables tie JSON names, and for addresses also environment names, to struct fields.
 * settings() fills a shared slot on first use and reloadSettings() overwrites it, so run-time
 * changes such as those of pointHttpServicesAt last only until a reload.
 */
#include "core/Settings.h"

#include "platform/engine/Log.h"
#include "platform/engine/Paths.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>

namespace core {

namespace {

using nlohmann::json;

// An empty base stays empty, so an unconfigured address never turns into a bare path such as
// "/dmca.htm".
std::string joinUrl(const std::string& base, std::string_view path) {
    if (base.empty()) return {};
    if (base.back() == '/') return base + std::string(path);
    return base + "/" + std::string(path);
}

struct UrlField {
    const char* name;
    const char* env;
    std::string ServiceAddresses::*member;
};

// Shared by the JSON reader, the environment reader and pointHttpServicesAt, so a new row takes
// part in all three. The room host is left out because it is not a URL.
const UrlField kUrlFields[] = {
    {"config_base_url", "AIRSTRAFE_CONFIG_URL", &ServiceAddresses::configBaseUrl},
    {"time_source_url", "AIRSTRAFE_TIME_URL", &ServiceAddresses::timeSourceUrl},
    {"bundle_storage_url", "AIRSTRAFE_BUNDLE_URL", &ServiceAddresses::bundleStorageUrl},
    {"game_services_url", "AIRSTRAFE_GAME_SERVICES_URL", &ServiceAddresses::gameServicesUrl},
    {"chat_url", "AIRSTRAFE_CHAT_URL", &ServiceAddresses::chatUrl},
    {"cloud_save_url", "AIRSTRAFE_CLOUD_SAVE_URL", &ServiceAddresses::cloudSaveUrl},
    {"cloud_prefs_url", "AIRSTRAFE_CLOUD_PREFS_URL", &ServiceAddresses::cloudPrefsUrl},
    {"analytics_url", "AIRSTRAFE_ANALYTICS_URL", &ServiceAddresses::analyticsUrl},
};

struct PageField {
    const char* name;
    std::string PageAddresses::*member;
};

const PageField kPageFields[] = {
    {"web_site", &PageAddresses::webSite},
    {"app_store", &PageAddresses::appStore},
    {"play_market", &PageAddresses::playMarket},
    {"vornex", &PageAddresses::vornex},
};

std::optional<int> parsePort(std::string_view text) {
    int port = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), port);
    // from_chars stops at the first character that is not a digit, so the end test refuses "80x";
    // a number too big for int sets ec.
    if (ec != std::errc() || end != text.data() + text.size() || port < 1 || port > 65535)
        return std::nullopt;
    return port;
}

// Returns false so that a failed check can store its message and leave in one statement.
bool fail(std::string& error, std::string message) {
    error = std::move(message);
    return false;
}

// Reads the string member `name` of `object` when present.
bool takeString(const json& object, const char* name, const std::string& where, std::string& out,
                std::string& error) {
    auto it = object.find(name);
    // A missing member is no error and leaves `out` as an earlier source set it, which is what
    // lets a user file hold just a few entries.
    if (it == object.end()) return true;
    if (!it->is_string()) {
        return fail(error, where + "." + name + " must be a string");
    }
    out = it->get<std::string>();
    return true;
}

// Unknown names only warn, so a misspelt entry shows up in the log without costing the rest of the
// document.
void warnUnknown(const json& object, const std::set<std::string>& known, const std::string& where) {
    for (auto it = object.begin(); it != object.end(); ++it)
        if (!known.count(it.key()))
            engine::log::warn("Settings: unknown entry " + where + "." + it.key() + " ignored");
}

// Writes into `s` as it goes and stops at the first error, so on false `s` may be half changed;
// applySettingsJson therefore passes a copy.
bool applyParsed(Settings& s, const json& doc, std::string& error) {
    if (!doc.is_object()) {
        return fail(error, "the settings must be a JSON object");
    }
    warnUnknown(doc, {"services", "leaderboards", "chat_ids", "pages"}, "settings");

    if (auto it = doc.find("services"); it != doc.end()) {
        if (!it->is_object()) return fail(error, "services must be an object");
        std::set<std::string> known = {"room_host", "room_port"};
        for (const UrlField& f : kUrlFields) {
            known.insert(f.name);
            if (!takeString(*it, f.name, "services", s.services.*f.member, error)) return false;
        }
        if (!takeString(*it, "room_host", "services", s.services.roomHost, error)) return false;
        if (auto port = it->find("room_port"); port != it->end()) {
            // The range is tested on the JSON number itself, before get<int>() narrows it, so a
            // huge value is refused instead of wrapping into a valid port.
            if (!port->is_number_integer() || *port < 1 || *port > 65535)
                return fail(error, "services.room_port must be a port number (1 to 65535)");
            s.services.roomPort = port->get<int>();
        }
        warnUnknown(*it, known, "services");
    }

    if (auto it = doc.find("leaderboards"); it != doc.end()) {
        if (!it->is_object()) return fail(error, "leaderboards must be an object");
        for (auto map = it->begin(); map != it->end(); ++map) {
            std::string where = "leaderboards." + map.key();
            if (!map->is_object()) return fail(error, where + " must be an object");
            // Starts from the identifiers already held, so a user file may give just one board of
            // a known map. A new map starts with two empty ones and must give both, since an empty
            // identifier fails the length check below.
            LeaderboardIds ids = s.leaderboards[map.key()];
            if (!takeString(*map, "classic", where, ids.classic, error)) return false;
            if (!takeString(*map, "speed", where, ids.speed, error)) return false;
            for (const std::string* id : {&ids.classic, &ids.speed})
                if (!isLeaderboardId(*id))
                    return fail(error,
                                where + ": \"" + *id + "\" is not a 19-character leaderboard identifier");
            warnUnknown(*map, {"classic", "speed"}, where);
            s.leaderboards[map.key()] = ids;
        }
    }

    if (auto it = doc.find("chat_ids"); it != doc.end()) {
        // The list goes by position and replaces all three ids, so unlike the object entries it
        // has no partial form.
        if (!it->is_array() || it->size() != 3) return fail(error, "chat_ids must be a list of 3 strings");
        for (std::size_t i = 0; i < 3; ++i) {
            if (!(*it)[i].is_string()) return fail(error, "chat_ids must be a list of 3 strings");
            s.chatIds[i] = (*it)[i].get<std::string>();
        }
    }

    if (auto it = doc.find("pages"); it != doc.end()) {
        if (!it->is_object()) return fail(error, "pages must be an object");
        std::set<std::string> known;
        for (const PageField& f : kPageFields) {
            known.insert(f.name);
            if (!takeString(*it, f.name, "pages", s.pages.*f.member, error)) return false;
        }
        warnUnknown(*it, known, "pages");
    }
    return true;
}

// Stays empty until settings() or reloadSettings() fills it, so nothing is loaded before the first
// use.
std::optional<Settings>& current() {
    static std::optional<Settings> s;
    return s;
}

}  // namespace

std::string ServiceAddresses::configUrl() const {
    return joinUrl(configBaseUrl, "configurations/configs.bcf");
}
std::string PageAddresses::termsUrl() const {
    return joinUrl(webSite, "termsofuse.htm");
}
std::string PageAddresses::privacyUrl() const {
    return joinUrl(webSite, "privacypolicy.htm");
}
std::string PageAddresses::dmcaUrl() const {
    return joinUrl(webSite, "dmca.htm");
}

bool isLeaderboardId(std::string_view id) {
    if (id.size() != 19) return false;
    // Bytes from 0x80 up fail on every platform: a signed char makes them negative, so below the
    // space, and an unsigned one puts them above '~'.
    for (char c : id)
        if (c <= ' ' || c > '~') return false;
    return true;
}

bool applySettingsJson(Settings& into, std::string_view text, std::string& error) {
    // With exceptions off, malformed text gives a discarded value instead of a throw.
    json doc = json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
    if (doc.is_discarded()) {
        error = "not valid JSON";
        return false;
    }
    Settings copy = into;
    try {
        if (!applyParsed(copy, doc, error)) return false;
    } catch (const json::exception& e) {  // belt and braces: every access is type-checked above
        error = e.what();
        return false;
    }
    into = std::move(copy);
    return true;
}

// A variable that is set but empty counts as unset, so it cannot blank an address from the JSON
// sources.
void applySettingsEnvironment(Settings& into) {
    for (const UrlField& f : kUrlFields)
        if (const char* v = std::getenv(f.env); v && *v) into.services.*f.member = v;
    if (const char* v = std::getenv("AIRSTRAFE_ROOM_HOST"); v && *v) into.services.roomHost = v;
    if (const char* v = std::getenv("AIRSTRAFE_ROOM_PORT"); v && *v) {
        if (auto port = parsePort(v))
            into.services.roomPort = *port;
        else
            engine::log::warn(std::string("Settings: AIRSTRAFE_ROOM_PORT=\"") + v +
                              "\" is not a port number; ignored");
    }
    if (const char* v = std::getenv("AIRSTRAFE_WEB_SITE"); v && *v) into.pages.webSite = v;
}

std::string userSettingsPath() {
    if (const char* v = std::getenv("AIRSTRAFE_SETTINGS"); v && *v) return v;
    return (std::filesystem::path(engine::userConfigDir()) / "settings.json").string();
}

Settings loadSettings() {
    Settings s;
    std::string error;
    // On failure `s` is still empty, and loading goes on with whatever the later sources supply.
    if (!applySettingsJson(s, defaultSettingsJson(), error))
        engine::log::error("Settings: the built-in defaults are broken (" + error + ")");

    std::string path = userSettingsPath();
    std::error_code ec;
    bool explicitPath = std::getenv("AIRSTRAFE_SETTINGS") && *std::getenv("AIRSTRAFE_SETTINGS");
    // The error_code form does not throw; a path that cannot be examined counts as missing.
    if (std::filesystem::exists(path, ec)) {
        std::ifstream in(path, std::ios::binary);
        std::string text{std::istreambuf_iterator<char>(in), {}};
        if (!in && !in.eof())
            engine::log::warn("Settings: " + path + " could not be read; using the defaults");
        else if (!applySettingsJson(s, text, error))
            engine::log::warn("Settings: " + path + " ignored: " + error);
    } else if (explicitPath) {
        // Only a path named by the user earns a warning; having no settings.json in the config
        // folder is normal.
        engine::log::warn("Settings: " + path + " (AIRSTRAFE_SETTINGS) does not exist; using the defaults");
    }
    applySettingsEnvironment(s);
    return s;
}

// The reference stays valid across reloadSettings(), which assigns into the same object, but the
// values behind it change.
Settings& settings() {
    auto& s = current();
    if (!s) s = loadSettings();
    return *s;
}

void reloadSettings() {
    current() = loadSettings();
}

void pointHttpServicesAt(Settings& s, std::string_view baseUrl) {
    std::string base(baseUrl);
    while (!base.empty() && base.back() == '/') base.pop_back();
    // Must run before the loop overwrites bundleStorageUrl. Only an empty field is filled, so a
    // second call keeps the configured address instead of recording the one set by the first call.
    if (s.services.bundleCacheBase.empty()) s.services.bundleCacheBase = s.services.bundleStorageUrl;
    for (const UrlField& f : kUrlFields) {
        std::string& url = s.services.*f.member;
        std::size_t scheme = url.find("://");
        std::size_t pathStart = scheme == std::string::npos ? std::string::npos : url.find('/', scheme + 3);
        // An address without a scheme or path, even an empty one, becomes the base plus "/". The
        // base lost its trailing slashes above, so none is doubled.
        url = base + (pathStart == std::string::npos ? std::string("/") : url.substr(pathStart));
    }
}

}  // namespace core
