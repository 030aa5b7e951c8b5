// The desktop keys: each action presses the on-screen controls it names
// (through the hit test, so only a control that is shown and not covered is
// pressed) and has a key the player can change on the settings page. Keys
// are kept by name (SDL's scancode names: "A", "Left", "Space", "Return")
// in the preference store under "key_" + the action's id, beside the other
// control settings; a second, fixed key (the arrows) stays with some.
#pragma once

#include <string>
#include <vector>

namespace run::controls {

struct KeyAction {
    std::string id;                     // stored as "key_" + id
    std::string label;                  // on the settings page
    std::string defaultKey;             // a key name
    std::string fixedKey;               // a second key that always works; empty: none
    std::vector<std::string> controls;  // object names pressed, whichever is shown
};

const std::vector<KeyAction>& keyActions();

std::string keyPrefName(const KeyAction& action);
// The key of an action: the stored one, else its default.
std::string storedKey(const KeyAction& action);
// Stores a new key for the action. A key another action has is taken from
// it (that action goes back to its default, or to none when the default is
// this key too), so one key never presses two actions. Returns false for an
// empty key name, Escape (the back key) or an unknown action.
bool setKey(const std::string& actionId, const std::string& keyName);

// One binding per key and control, in the order of keyActions().
struct KeyPress {
    std::string key;
    std::string control;
};
std::vector<KeyPress> storedKeyPresses();

// The key shown on a button for a desktop player, e.g. "Respawn (Space)".
std::string withKey(const std::string& text, const std::string& actionId);

}  // namespace run::controls
