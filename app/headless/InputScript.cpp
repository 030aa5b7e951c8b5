/*
 * Accepts an event list, bare or under "input", and wraps it in a minimal sim script so that the
 * sim parser does the checking of the events. Text that does not parse or has the wrong shape
 * comes back as an InputScriptError.
 */
#include "app/headless/InputScript.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace headless {

std::variant<std::vector<run::sim::SimEvent>, InputScriptError> parseInputScript(const std::string& jsonText,
                                                                                 int maxFrames) {
    using nlohmann::json;
    // Checked before parsing, so oversized text never reaches the JSON parser.
    if (jsonText.size() > run::sim::kMaxSimScriptBytes)
        return InputScriptError{"larger than " + std::to_string(run::sim::kMaxSimScriptBytes / (1024 * 1024)) + " MB"};
    json root;
    try {
        root = json::parse(jsonText);
    } catch (const json::exception& e) {
        // parse_error, or out_of_range for a number beyond a double (1e400).
        return InputScriptError{std::string("not valid JSON: ") + e.what()};
    }
    json events;
    if (root.is_array()) {
        events = root;
    } else if (root.is_object()) {
        // Runs before the test for a missing list, so {"inputs": []} is reported as an unknown
        // field, by name.
        for (auto it = root.begin(); it != root.end(); ++it)
            if (it.key() != "input") return InputScriptError{run::sim::shownKey(it.key()) + ": unknown field (only \"input\")"};
        if (!root.contains("input")) return InputScriptError{"input: missing (the list of input events)"};
        events = root["input"];
    } else {
        return InputScriptError{"expected a list of input events or {\"input\": [...]}"};
    }
    if (!events.is_array()) return InputScriptError{"input: expected a list"};
    // A budget of 0 or less becomes 1 frame in the script handed on.
    const json script = {{"frames", std::max(1, maxFrames)}, {"input", events}};
    auto parsed = run::sim::parseSimScript(script.dump());
    if (auto* err = std::get_if<run::sim::SimScriptError>(&parsed)) return InputScriptError{err->text()};
    return std::move(std::get<run::sim::SimScript>(parsed).input);
}

}  // namespace headless
