// The JSON form of a log line, one object without a line break:
// {"time":"2027-01-02T03:04:05.678Z","level":"info","component":"server",
//  "message":"...", <fields>}. The component is the line's leading word
// before ": " ("server: ..."), "" when it has none. Text is valid UTF-8
// JSON whatever the line holds: control bytes are \u escapes, bytes that are
// not UTF-8 become U+FFFD.
#pragma once

#include "platform/engine/Log.h"

#include <chrono>
#include <span>
#include <string>
#include <string_view>

namespace engine::log {

std::string jsonLogLine(std::string_view level, std::string_view line, std::span<const Field> fields,
                        std::chrono::system_clock::time_point at);

// `text` as a JSON string literal, quotes included.
void appendJsonString(std::string& out, std::string_view text);

}  // namespace engine::log
