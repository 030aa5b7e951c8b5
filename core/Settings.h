// Build settings: service addresses, leaderboard identifiers, chat
// application ids and page addresses. Secrets are never here.
//
// Sources, each overriding the one before:
//   1. settings/default.json, compiled into the program (any working folder);
//   2. a user file with the same layout, any subset of it:
//      $AIRSTRAFE_SETTINGS, else <user config folder>/settings.json;
//   3. environment variables, one per address:
//      AIRSTRAFE_CONFIG_URL (remote configuration base), AIRSTRAFE_TIME_URL,
//      AIRSTRAFE_BUNDLE_URL, AIRSTRAFE_GAME_SERVICES_URL, AIRSTRAFE_ROOM_HOST,
//      AIRSTRAFE_ROOM_PORT, AIRSTRAFE_CHAT_URL, AIRSTRAFE_CLOUD_SAVE_URL,
//      AIRSTRAFE_CLOUD_PREFS_URL, AIRSTRAFE_ANALYTICS_URL, AIRSTRAFE_WEB_SITE.
// A user file that is not valid JSON or holds a value of the wrong type is
// ignored as a whole, with a log line; so is a bad environment value.
//
// settings() is mutable on purpose: the client points the service addresses
// at its in-process backend at run time (pointHttpServicesAt). Main thread.
#pragma once

#include <array>
#include <map>
#include <string>
#include <string_view>

namespace core {

struct ServiceAddresses {
    std::string configBaseUrl;     // remote configuration storage, ends with '/'
    std::string timeSourceUrl;     // any web server whose answers carry a Date header
    std::string bundleStorageUrl;  // map bundles: + "android" + "maps/" + scene name
    std::string gameServicesUrl;   // sign-in and leaderboards
    std::string roomHost;          // room service (UDP)
    int roomPort = 0;
    std::string chatUrl;
    std::string cloudSaveUrl;
    std::string cloudPrefsUrl;  // the cloud preference web script (its password is a secret elsewhere)
    std::string analyticsUrl;
    // What the download cache keys bundles by: the bundle storage address,
    // or, on the built-in backend (whose port changes every launch), the
    // configured address it stands in for. Set by pointHttpServicesAt.
    std::string bundleCacheBase;

    // The bundle storage address the download cache keys by.
    const std::string& bundleCacheAddress() const {
        return bundleCacheBase.empty() ? bundleStorageUrl : bundleCacheBase;
    }
    // configBaseUrl + "configurations/configs.bcf".
    std::string configUrl() const;
};

struct LeaderboardIds {
    std::string classic;
    std::string speed;
};

struct PageAddresses {
    std::string webSite;     // ends with '/'
    std::string appStore;    // the game's iOS store page
    std::string playMarket;  // the game's Android store page
    std::string vornex;      // Android store page of the companion game

    std::string termsUrl() const;    // webSite + "termsofuse.htm"
    std::string privacyUrl() const;  // webSite + "privacypolicy.htm"
    std::string dmcaUrl() const;     // webSite + "dmca.htm"
};

struct Settings {
    ServiceAddresses services;
    // Scene name -> its two boards, for the 50 leaderboard maps. Identifiers
    // are 19-character ASCII tokens (isLeaderboardId), all distinct.
    std::map<std::string, LeaderboardIds> leaderboards;
    // Chat application ids: 0 classic, 1 speedrun (and surf), 2 race.
    std::array<std::string, 3> chatIds;
    PageAddresses pages;
};

// The process-wide settings, loaded from the three sources on first use.
Settings& settings();
// Loads the three sources again, dropping run-time changes.
void reloadSettings();

// The pieces, for tools and tests.
Settings loadSettings();                 // default, then user file, then environment
std::string_view defaultSettingsJson();  // the compiled-in settings/default.json
std::string userSettingsPath();          // $AIRSTRAFE_SETTINGS or <config folder>/settings.json
// Applies a JSON document (any subset of the layout) onto `into`; on error
// `into` is left unchanged and `error` says what is wrong.
bool applySettingsJson(Settings& into, std::string_view json, std::string& error);
void applySettingsEnvironment(Settings& into);

// Replaces scheme, host and port of every HTTP service address with those of
// `baseUrl` ("http://127.0.0.1:PORT"), keeping each address's path.
void pointHttpServicesAt(Settings& s, std::string_view baseUrl);

bool isLeaderboardId(std::string_view id);

}  // namespace core
