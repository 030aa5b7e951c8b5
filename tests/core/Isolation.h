// Tests of core run against a temporary store and the built-in settings
// only: no user settings file, no AIRSTRAFE_* overrides from the machine.
#pragma once

#include "core/Settings.h"
#include "platform/prefs/PreferenceStore.h"
#include "tests/common/TempDir.h"

#include <cstdlib>

namespace testutil {

// Isolated clears these both before and after a test. An override that core reads but that is not
// listed here would leak from the machine into the tests.
inline const char* const kSettingsVariables[] = {
    "AIRSTRAFE_SETTINGS",        "AIRSTRAFE_CONFIG_URL",        "AIRSTRAFE_TIME_URL",
    "AIRSTRAFE_BUNDLE_URL",      "AIRSTRAFE_GAME_SERVICES_URL", "AIRSTRAFE_ROOM_HOST",
    "AIRSTRAFE_ROOM_PORT",       "AIRSTRAFE_CHAT_URL",          "AIRSTRAFE_CLOUD_SAVE_URL",
    "AIRSTRAFE_CLOUD_PREFS_URL", "AIRSTRAFE_ANALYTICS_URL",     "AIRSTRAFE_WEB_SITE"};

class Isolated {
public:
    Isolated() {
        for (const char* v : kSettingsVariables) unsetenv(v);
        // The environment must be in place before reloadSettings, which rereads it. The config
        // folder lies inside the fresh temporary folder, so no user settings are found there.
        setenv("XDG_CONFIG_HOME", dir_.file("config").c_str(), 1);
        core::reloadSettings();
    }
    // This body runs before dir_ is destroyed, so the settings and the installed store are
    // replaced while the folder still exists.
    ~Isolated() {
        for (const char* v : kSettingsVariables) unsetenv(v);
        unsetenv("XDG_CONFIG_HOME");
        core::reloadSettings();
        prefs::installStore(prefs::PreferenceStore::open(""));
    }
    Isolated(const Isolated&) = delete;
    Isolated& operator=(const Isolated&) = delete;

    const TempDir& dir() const { return dir_; }
    std::string storePath() const { return dir_.file("prefs.sqlite"); }
    // The returned reference is the store now installed for the process, so a test can prepare
    // values that core will read.
    prefs::PreferenceStore& installFileStore() {
        return prefs::installStore(prefs::PreferenceStore::open(storePath()));
    }

private:
    TempDir dir_;
};

}  // namespace testutil
