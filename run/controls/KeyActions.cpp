#include "run/controls/KeyActions.h"

#include "platform/prefs/PreferenceStore.h"

#include <algorithm>

namespace run::controls {

// The map screens' control names (scenes/HudLayout.cpp). Screens over the
// view take the press before the controls under them, so one key serves
// the death screen, the finish screen and the run.
const std::vector<KeyAction>& keyActions() {
    static const std::vector<KeyAction> actions = {
        {"left", "Strafe left", "A", "Left", {"leftStrafe"}},
        {"right", "Strafe right", "D", "Right", {"rightStrafe"}},
        {"jump", "Jump", "Space", "", {"jumpButton"}},
        {"restart", "Restart / Again", "R", "", {"restartButton", "finishRestartButton"}},
        {"respawn", "Respawn", "Return", "", {"respButton"}},
        {"next", "Next map", "N", "", {"nextButton"}},
        {"records", "Records", "L", "", {"recordsButton"}},
        {"menu", "Back to the menu", "M", "", {"exitButton", "finishExitButton"}},
        {"watch", "Watch / Play", "V", "", {"changeModeButton"}},
    };
    return actions;
}

std::string keyPrefName(const KeyAction& action) {
    return "key_" + action.id;
}

std::string storedKey(const KeyAction& action) {
    return prefs::store().getString(keyPrefName(action), action.defaultKey);
}

bool setKey(const std::string& actionId, const std::string& keyName) {
    const auto& actions = keyActions();
    const auto it =
        std::find_if(actions.begin(), actions.end(), [&](const KeyAction& a) { return a.id == actionId; });
    if (it == actions.end() || keyName.empty() || keyName == "Escape")
        return false;  // Escape is the back key
    prefs::PreferenceStore& s = prefs::store();
    for (const KeyAction& other : actions) {
        if (other.id == actionId || storedKey(other) != keyName) continue;
        s.setString(keyPrefName(other), other.defaultKey == keyName ? std::string() : other.defaultKey);
    }
    s.setString(keyPrefName(*it), keyName);
    s.save();
    return true;
}

std::vector<KeyPress> storedKeyPresses() {
    std::vector<KeyPress> out;
    for (const KeyAction& a : keyActions()) {
        for (const std::string& key : {storedKey(a), a.fixedKey}) {
            if (key.empty()) continue;
            for (const std::string& control : a.controls) out.push_back({key, control});
        }
    }
    return out;
}

std::string withKey(const std::string& text, const std::string& actionId) {
    for (const KeyAction& a : keyActions()) {
        if (a.id != actionId) continue;
        const std::string key = storedKey(a);
        return key.empty() ? text : text + " (" + key + ")";
    }
    return text;
}

}  // namespace run::controls
