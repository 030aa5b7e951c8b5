// Scripted input for `airstrafe play --input FILE`: the `sim` command's
// event list ({"frame": n, "press": "left"} ...), either as a bare JSON list
// or as {"input": [...]}. Frame 0 is the first frame after the local player
// exists. Parsed by the sim parser, so both commands take the same events
// and name a bad field the same way ("input[2].press: expected ...").
#pragma once

#include "run/sim/SimScript.h"

#include <string>
#include <variant>
#include <vector>

namespace headless {

struct InputScriptError {
    std::string message;  // one line, naming the field
};

// `maxFrames` bounds the frame numbers (the run's frame budget).
std::variant<std::vector<run::sim::SimEvent>, InputScriptError> parseInputScript(const std::string& jsonText,
                                                                                 int maxFrames);

}  // namespace headless
