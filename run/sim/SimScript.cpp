/*
 * Reads a run script from JSON text into a SimScript, checking every field on the way. Small
 * readers check one value each and throw Bad with the path of the field, such as
 * "colliders[2].size"; colliderOf, eventOf and parse combine them, and parseSimScript turns
 * whatever they throw into an error value. The first problem found ends the reading, so a script
 * is accepted whole or not at all. What comes out keeps the promises runSim leans on: positive
 * steps, at least one frame, and events sorted by frame and inside the run.
 */
#include "run/sim/SimScript.h"

#include "platform/engine/TextEscape.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <sstream>

namespace run::sim {

namespace {

using nlohmann::json;

// Thrown inside the parser only; parseSimScript turns it into a result.
struct Bad {
    // The path from the script's root, with list positions in brackets; keys in it have gone
    // through shownKey where they came from the script.
    std::string field;
    std::string message;
};

// Largest "frames" a script may ask for.
constexpr int kMaxFrames = 10'000'000;
// Bounds both "dt" and "fixed_dt". Their messages spell out the 1, so they have to change along
// with it.
constexpr double kMaxStep = 1.0;  // seconds
// Positions, sizes, angles, speeds and touch coordinates: far beyond any
// course, small enough that nothing overflows a float later.
constexpr double kMaxMagnitude = 100000.0;
constexpr int kMaxScreenSide = 16384;

// Refuses misspelt fields instead of ignoring them. It runs before the checks for missing fields,
// so "centre" is reported as unknown and not as a missing "center". An empty `where` stands for
// the root, whose fields are named without a prefix.
void onlyKnown(const json& obj, const std::string& where, std::initializer_list<const char*> known) {
    std::set<std::string> names(known.begin(), known.end());
    for (auto it = obj.begin(); it != obj.end(); ++it)
        if (!names.count(it.key()))
            throw Bad{where.empty() ? shownKey(it.key()) : where + "." + shownKey(it.key()), "unknown field"};
}

// Hands back the same reference, so a caller can check and use a value in one expression; nothing
// is copied.
const json& object(const json& v, const std::string& field) {
    if (!v.is_object()) throw Bad{field, "expected an object"};
    return v;
}

// Takes whole and fractional numbers alike. Every numeric reader here goes through it, so none of
// them has to deal with infinity or NaN.
double number(const json& v, const std::string& field) {
    if (!v.is_number()) throw Bad{field, "expected a number"};
    const double d = v.get<double>();
    if (!std::isfinite(d)) throw Bad{field, "expected a finite number"};
    return d;
}

// A number that becomes a float: bounded first, so the cast is defined.
float single(const json& v, const std::string& field, double limit = kMaxMagnitude) {
    const double d = number(v, field);
    // Both ends of the range are allowed. Prefs pass a wider limit than the default.
    if (std::fabs(d) > limit) {
        std::ostringstream range;
        range << "expected a number from " << -limit << " to " << limit;
        throw Bad{field, range.str()};
    }
    return static_cast<float>(d);
}

bool boolean(const json& v, const std::string& field) {
    if (!v.is_boolean()) throw Bad{field, "expected true or false"};
    return v.get<bool>();
}

std::string text(const json& v, const std::string& field) {
    if (!v.is_string()) throw Bad{field, "expected a string"};
    return v.get<std::string>();
}

std::string oneOf(const json& v, const std::string& field, std::initializer_list<const char*> choices) {
    const std::string s = text(v, field);
    for (const char* c : choices)
        if (s == c) return s;
    std::string list;
    // Builds the list for the message, as in "classic", "speedrun", "surf", with no comma before
    // the first.
    for (const char* c : choices) list += (list.empty() ? "" : ", ") + std::string("\"") + c + "\"";
    throw Bad{field, "expected one of " + list};
}

// Judges the value, not its spelling: 3 and 3.0 both pass, 3.5 does not. The range is tested while
// the value is still a double, since casting one outside int's range is undefined.
int integer(const json& v, const std::string& field, int lo, int hi) {
    const double d = number(v, field);
    if (d != std::floor(d) || d < lo || d > hi)
        throw Bad{field, "expected a whole number from " + std::to_string(lo) + " to " + std::to_string(hi)};
    return static_cast<int>(d);
}

std::vector<float> numbers(const json& v, const std::string& field, std::size_t n) {
    // The length must match exactly; a list too long is refused, not cut. Entries are named by
    // position, so a bad second coordinate shows as "start.position[1]".
    if (!v.is_array() || v.size() != n) throw Bad{field, "expected an array of " + std::to_string(n) + " numbers"};
    std::vector<float> out;
    for (std::size_t i = 0; i < n; ++i) out.push_back(single(v[i], field + "[" + std::to_string(i) + "]"));
    return out;
}

engine::vec3 vec3Of(const json& v, const std::string& field) {
    auto n = numbers(v, field, 3);
    return {n[0], n[1], n[2]};
}

input::TouchPhase phaseOf(const json& v, const std::string& field) {
    const std::string s = oneOf(v, field, {"began", "moved", "stationary", "ended", "cancelled", "canceled"});
    if (s == "began") return input::TouchPhase::Began;
    if (s == "moved") return input::TouchPhase::Moved;
    if (s == "stationary") return input::TouchPhase::Stationary;
    if (s == "ended") return input::TouchPhase::Ended;
    // Only the two spellings of cancelled are left here, because oneOf has refused everything
    // else.
    return input::TouchPhase::Canceled;
}

SimCollider colliderOf(const json& v, const std::string& f) {
    object(v, f);
    onlyKnown(v, f, {"type", "center", "size", "rotation", "tag", "dest"});
    SimCollider c;
    if (!v.contains("type")) throw Bad{f + ".type", "missing (\"box\")"};
    // Only the check matters; with a single shape there is nothing to store. Each required field
    // is tested with contains first, since indexing a const JSON object by a key it lacks is
    // undefined.
    oneOf(v["type"], f + ".type", {"box"});
    if (!v.contains("center")) throw Bad{f + ".center", "missing"};
    c.center = vec3Of(v["center"], f + ".center");
    if (!v.contains("size")) throw Bad{f + ".size", "missing"};
    c.size = vec3Of(v["size"], f + ".size");
    // A side of 0 is refused along with negative ones. The error names the size as a whole, not
    // the side.
    for (int i = 0; i < 3; ++i)
        if (!(c.size[i] > 0.0f)) throw Bad{f + ".size", "every side must be above 0"};
    if (v.contains("rotation")) c.rotation = vec3Of(v["rotation"], f + ".rotation");
    if (v.contains("tag")) c.tag = text(v["tag"], f + ".tag");
    if (v.contains("dest")) {
        const std::string d = f + ".dest";
        object(v["dest"], d);
        onlyKnown(v["dest"], d, {"position", "yaw"});
        // Depends on the tag read just above, so "tag" has to be handled before "dest". A box
        // tagged otherwise, or left with its default tag, is refused here.
        if (c.tag != "Teleport") throw Bad{d, "only a \"Teleport\" box has a destination"};
        if (!v["dest"].contains("position")) throw Bad{d + ".position", "missing"};
        c.destPosition = vec3Of(v["dest"]["position"], d + ".position");
        if (v["dest"].contains("yaw")) c.destYaw = single(v["dest"]["yaw"], d + ".yaw");
    }
    return c;
}

SimEvent eventOf(const json& v, const std::string& f, int frames) {
    object(v, f);
    onlyKnown(v, f, {"frame", "press", "release", "axis", "jump", "touch", "attitude"});
    SimEvent e;
    if (!v.contains("frame")) throw Bad{f + ".frame", "missing"};
    // Frames count from 0, so a run of 100 takes events for 0 to 99. The max keeps the upper bound
    // from falling below 0.
    e.frame = integer(v["frame"], f + ".frame", 0, std::max(0, frames - 1));
    // Counts the actions instead of stopping at the first. Each block overwrites the kind, which
    // does no harm because an event with two actions is refused at the end.
    int actions = 0;
    if (v.contains("press")) {
        ++actions;
        e.kind = SimEvent::Kind::Press;
        // oneOf lets only two words through, so whatever is not "left" is "right".
        e.button = oneOf(v["press"], f + ".press", {"left", "right"}) == "left" ? 1 : 2;
    }
    if (v.contains("release")) {
        ++actions;
        e.kind = SimEvent::Kind::Release;
        e.button = oneOf(v["release"], f + ".release", {"left", "right"}) == "left" ? 1 : 2;
    }
    if (v.contains("axis")) {
        ++actions;
        e.kind = SimEvent::Kind::Axis;
        e.axis = single(v["axis"], f + ".axis");
        // The general float limit is far wider than an axis, so the narrow range is checked
        // separately; -1 and 1 themselves are allowed.
        if (e.axis < -1.0f || e.axis > 1.0f) throw Bad{f + ".axis", "expected a number from -1 to 1"};
    }
    if (v.contains("jump")) {
        ++actions;
        e.kind = SimEvent::Kind::Jump;
        e.jump = boolean(v["jump"], f + ".jump");
    }
    if (v.contains("touch")) {
        ++actions;
        e.kind = SimEvent::Kind::Touch;
        const std::string t = f + ".touch";
        const json& tv = object(v["touch"], t);
        onlyKnown(tv, t, {"id", "phase", "x", "y", "dx", "dy"});
        // The movement fields dx and dy may be left out and then keep the touch's defaults.
        for (const char* k : {"id", "phase", "x", "y"})
            if (!tv.contains(k)) throw Bad{t + "." + k, "missing"};
        e.touch.fingerId = integer(tv["id"], t + ".id", 0, 1000);
        e.touch.phase = phaseOf(tv["phase"], t + ".phase");
        e.touch.position = {single(tv["x"], t + ".x"), single(tv["y"], t + ".y")};
        if (tv.contains("dx")) e.touch.deltaPosition.x = single(tv["dx"], t + ".dx");
        if (tv.contains("dy")) e.touch.deltaPosition.y = single(tv["dy"], t + ".dy");
    }
    if (v.contains("attitude")) {
        ++actions;
        e.kind = SimEvent::Kind::Attitude;
        auto q = numbers(v["attitude"], f + ".attitude", 4);
        // The script lists x, y, z, w while the constructor takes w first. So [0, 0, 0, 1] is the
        // identity, no rotation at all.
        e.attitude = engine::quat(q[3], q[0], q[1], q[2]);
        // A quaternion of length 0 has no direction to normalize. Any other length is accepted and
        // scaled to 1, so [0, 0, 0, 2] equals [0, 0, 0, 1].
        if (!(glm::length(e.attitude) > 0.0f)) throw Bad{f + ".attitude", "expected a non-zero quaternion"};
        e.attitude = glm::normalize(e.attitude);
    }
    // Also catches an event that has a frame and no action.
    if (actions != 1)
        throw Bad{f, "expected exactly one of \"press\", \"release\", \"axis\", \"jump\", \"touch\", \"attitude\""};
    return e;
}

SimScript parse(const json& root) {
    object(root, "script");
    onlyKnown(root, "", {"mode", "scheme", "swipe", "gyro", "screen", "dt", "fixed_dt", "frames", "prefs", "start",
                         "colliders", "input"});
    // Fields the script leaves out keep the defaults of SimScript.
    SimScript s;
    if (root.contains("mode")) s.mode = oneOf(root["mode"], "mode", {"classic", "speedrun", "surf"});
    if (root.contains("scheme")) s.scheme = oneOf(root["scheme"], "scheme", {"buttons", "joystick", "none"});
    if (root.contains("swipe")) s.swipe = boolean(root["swipe"], "swipe");
    if (root.contains("gyro")) s.gyro = boolean(root["gyro"], "gyro");
    if (root.contains("screen")) {
        auto wh = numbers(root["screen"], "screen", 2);
        for (float side : wh)
            if (!(side >= 1.0f && side <= static_cast<float>(kMaxScreenSide)))
                throw Bad{"screen", "width and height must be from 1 to " + std::to_string(kMaxScreenSide)};
        // Fractions are cut off: 1080.9 becomes 1080. The lower bound of 1 keeps a side from being
        // cut to 0.
        s.screenWidth = static_cast<int>(wh[0]);
        s.screenHeight = static_cast<int>(wh[1]);
    }
    if (root.contains("dt")) s.dt = number(root["dt"], "dt");
    // Tested whether or not the script gives a value, so the default has to pass as well.
    if (!(s.dt > 0.0 && s.dt <= kMaxStep)) throw Bad{"dt", "expected seconds above 0 and at most 1"};
    if (root.contains("fixed_dt")) s.fixedDt = single(root["fixed_dt"], "fixed_dt");
    if (!(s.fixedDt > 0.0f && s.fixedDt <= kMaxStep)) throw Bad{"fixed_dt", "expected seconds above 0 and at most 1"};
    if (!root.contains("frames")) throw Bad{"frames", "missing (how many frames to run)"};
    // Has to be read before "input", whose events are checked against this count.
    s.frames = integer(root["frames"], "frames", 1, kMaxFrames);
    if (root.contains("prefs")) {
        const json& p = object(root["prefs"], "prefs");
        for (auto it = p.begin(); it != p.end(); ++it) {
            const std::string f = "prefs." + shownKey(it.key());
            // The order of tests matters: is_number is true for whole numbers too, so they are
            // picked out first. 3 is stored as an int and 3.0 as a float, and 5000000000 is
            // refused because it does not fit an int. Keys are not checked against a list; they
            // are stored as written and escaped only for messages.
            if (it->is_number_integer())
                s.prefs[it.key()] = integer(*it, f, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
            else if (it->is_number())
                s.prefs[it.key()] = single(*it, f, std::numeric_limits<float>::max());
            else if (it->is_string())
                s.prefs[it.key()] = it->get<std::string>();
            else if (it->is_boolean())
                s.prefs[it.key()] = it->get<bool>() ? 1 : 0;  // stored on / off settings are ints
            else
                throw Bad{f, "expected a number, a string or true / false"};
        }
    }
    if (root.contains("start")) {
        const json& st = object(root["start"], "start");
        onlyKnown(st, "start", {"position", "yaw", "speed"});
        if (st.contains("position")) s.startPosition = vec3Of(st["position"], "start.position");
        if (st.contains("yaw")) s.startYaw = single(st["yaw"], "start.yaw");
        if (st.contains("speed")) s.startSpeed = single(st["speed"], "start.speed");
    }
    if (root.contains("colliders")) {
        if (!root["colliders"].is_array()) throw Bad{"colliders", "expected a list"};
        // The count is checked before any entry is read, so an oversized list costs no further
        // work.
        if (root["colliders"].size() > kMaxSimColliders)
            throw Bad{"colliders", "more than " + std::to_string(kMaxSimColliders) + " boxes"};
        for (std::size_t i = 0; i < root["colliders"].size(); ++i)
            s.colliders.push_back(colliderOf(root["colliders"][i], "colliders[" + std::to_string(i) + "]"));
    }
    if (root.contains("input")) {
        if (!root["input"].is_array()) throw Bad{"input", "expected a list"};
        if (root["input"].size() > kMaxSimEvents)
            throw Bad{"input", "more than " + std::to_string(kMaxSimEvents) + " events"};
        for (std::size_t i = 0; i < root["input"].size(); ++i)
            s.input.push_back(eventOf(root["input"][i], "input[" + std::to_string(i) + "]", s.frames));
        // Stable, so events of one frame keep the script's order: a release and a press on frame 5
        // are applied as written. Sorting comes after reading, so errors name the positions found
        // in the script.
        std::stable_sort(s.input.begin(), s.input.end(),
                         [](const SimEvent& a, const SimEvent& b) { return a.frame < b.frame; });
    }
    return s;
}

}  // namespace

std::string readScriptText(std::istream& in) {
    std::string text;
    char buffer[64 * 1024];
    // The last block is usually short, which puts the stream in a failed state but still counts
    // its bytes; the next read then gets 0 and ends the loop. Reading stops soon after the size
    // limit, however long the input is.
    while (text.size() <= kMaxSimScriptBytes && in.read(buffer, sizeof buffer).gcount() > 0)
        text.append(buffer, static_cast<std::size_t>(in.gcount()));
    // One byte over the limit is kept on purpose: it is what makes parseSimScript refuse the text
    // instead of reading a cut script.
    if (text.size() > kMaxSimScriptBytes + 1) text.resize(kMaxSimScriptBytes + 1);
    return text;
}

// Escapes control characters, so a key from the script cannot break up an error message.
std::string shownKey(const std::string& key) { return engine::escapeControls(key); }

std::variant<SimScript, SimScriptError> parseSimScript(const std::string& jsonText) {
    // The limit itself is allowed. An empty field in the error means that the text as a whole is
    // at fault, not one value.
    if (jsonText.size() > kMaxSimScriptBytes)
        return SimScriptError{"", "larger than " + std::to_string(kMaxSimScriptBytes / (1024 * 1024)) + " MB"};
    json root;
    try {
        root = json::parse(jsonText);
    } catch (const json::parse_error& e) {
        return SimScriptError{"", std::string("not valid JSON: ") + e.what()};
    } catch (const json::exception& e) {
        // A number too large for a double (1e400) is an out_of_range error.
        return SimScriptError{"", std::string("not valid JSON: ") + e.what()};
    }
    // Bad stops here and becomes a plain value, so callers look at the variant and need no handler
    // for it. JSON errors raised while reading values are turned into one too, without a field.
    try {
        return parse(root);
    } catch (const Bad& b) {
        return SimScriptError{b.field, b.message};
    } catch (const json::exception& e) {
        return SimScriptError{"", std::string("unreadable script: ") + e.what()};
    }
}

}  // namespace run::sim
