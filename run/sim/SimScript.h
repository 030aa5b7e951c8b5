// A movement script for `airstrafe sim`: the mode and controls, the course
// (boxes), where the player starts and what the player does on which frame.
// parseSimScript checks every field once; a bad script gives one error that
// names the field ("colliders[2].size: expected 3 numbers").
#pragma once

#include "platform/engine/Math.h"
#include "platform/input/Input.h"

#include <cstddef>
#include <istream>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace run::sim {

struct SimCollider {
    engine::vec3 center{0.0f};
    engine::vec3 size{1.0f};
    engine::vec3 rotation{0.0f};  // Euler degrees
    std::string tag = "Untagged";
    std::optional<engine::vec3> destPosition;  // Teleport destination
    float destYaw = 0.0f;
};

struct SimEvent {
    int frame = 0;
    enum class Kind { Press, Release, Axis, Jump, Touch, Attitude } kind = Kind::Press;
    int button = 0;       // 1 left, 2 right
    float axis = 0.0f;
    bool jump = false;
    input::Touch touch;
    engine::quat attitude{1.0f, 0.0f, 0.0f, 0.0f};
};

struct SimScript {
    std::string mode = "classic";    // classic | speedrun | surf
    std::string scheme = "buttons";  // buttons | joystick | none
    std::optional<bool> swipe;
    std::optional<bool> gyro;
    int screenWidth = input::kDefaultScreenWidth;
    int screenHeight = input::kDefaultScreenHeight;
    double dt = 1.0 / 60.0;
    float fixedDt = 0.02f;
    int frames = 0;
    std::map<std::string, std::variant<int, float, std::string>> prefs;
    engine::vec3 startPosition{0.0f, 1.08f, 0.0f};
    float startYaw = 0.0f;
    std::optional<float> startSpeed;
    std::vector<SimCollider> colliders;
    std::vector<SimEvent> input;  // sorted by frame, in script order within a frame
};

// What a script may hold; beyond these it is refused with an error.
inline constexpr std::size_t kMaxSimScriptBytes = 16u * 1024u * 1024u;
inline constexpr std::size_t kMaxSimColliders = 10'000;
inline constexpr std::size_t kMaxSimEvents = 1'000'000;

struct SimScriptError {
    std::string field;
    std::string message;
    std::string text() const { return field.empty() ? message : field + ": " + message; }
};

// Reads a script from a file or standard input, but never more than one
// byte beyond kMaxSimScriptBytes: an endless input is refused by the size
// check of the parser instead of filling memory.
std::string readScriptText(std::istream& in);

// A key from the script as an error shows it: control characters (a line
// break, a terminal escape) written as \xNN, so a message stays one line.
std::string shownKey(const std::string& key);

// Parses JSON text. Returns the error instead of the script when it is bad.
std::variant<SimScript, SimScriptError> parseSimScript(const std::string& jsonText);

}  // namespace run::sim
