/*
 * Turns configuration text into a list of keys with their values, in one pass over the lines. The
 * header makes the column keys, data rows append to them, and the marker switches for good to
 * lines that each make a key of their own. Size limits are checked before the matching cells are
 * split, and breaking one discards everything parsed.
 */
#include "remote/ConfigParser.h"

#include <algorithm>

namespace remote {

// The result has one cell more than there are separators: "a:" gives "a" and an empty cell.
// cellCount relies on this.
std::vector<std::string> splitCells(std::string_view text, char separator) {
    std::vector<std::string> cells;
    std::size_t from = 0;
    while (true) {
        const std::size_t at = text.find(separator, from);
        if (at == std::string_view::npos) {
            cells.emplace_back(text.substr(from));
            return cells;
        }
        cells.emplace_back(text.substr(from, at - from));
        from = at + 1;
    }
}

std::string joinCells(const std::vector<std::string>& cells, char separator) {
    std::string out;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (i) out += separator;
        out += cells[i];
    }
    return out;
}

// The search goes on behind each match in the source text, so a pattern that forms from the
// remains stays: removing "ab" from "aabb" leaves "ab". An empty pattern would match without
// moving forward and loop for ever.
std::string removeAll(std::string_view text, std::string_view pattern) {
    std::string out;
    out.reserve(text.size());
    std::size_t from = 0;
    while (true) {
        const std::size_t at = text.find(pattern, from);
        if (at == std::string_view::npos) {
            out.append(text.substr(from));
            return out;
        }
        out.append(text.substr(from, at - from));
        from = at + pattern.size();
    }
}

std::string ConfigParseResult::errorText() const {
    if (ok) return {};
    // The limit text comes first because refuse leaves the row and cell numbers at 0.
    if (!limit.empty()) return limit;
    return "line " + std::to_string(errorLine + 1) + " has " + std::to_string(errorCells) +
           " cells but the header has " + std::to_string(columnKeys) + " column keys";
}

namespace {

bool contains(std::string_view line, std::string_view part) { return line.find(part) != std::string_view::npos; }

// "a:1:a:2" gives the key "a" with the values "1" and "2", as both "a:" are removed. A line
// without a colon, such as "abc", cannot contain "abc:" and becomes its own single value. The
// added colon also keeps the pattern from being empty when the line starts with one: ":1:2" gives
// an empty name and the single value "12".
configvals parameterKey(std::string_view line) {
    configvals key;
    const std::size_t colon = line.find(':');
    key.keyname = std::string(colon == std::string_view::npos ? line : line.substr(0, colon));
    // The name is removed wherever "name:" occurs, not only at the front.
    key.values = splitCells(removeAll(line, key.keyname + ":"));
    return key;
}

// Counts without building any strings, so a limit can be tested before memory is spent on the
// cells.
std::size_t cellCount(std::string_view line) {
    return static_cast<std::size_t>(std::count(line.begin(), line.end(), ':')) + 1;
}

ConfigParseResult refuse(std::string why) {
    ConfigParseResult result;
    result.ok = false;
    result.limit = std::move(why);
    return result;
}

}  // namespace

ConfigParseResult parseConfiguration(std::string_view text) {
    if (text.size() > kMaxConfigBytes)
        return refuse("the configuration is " + std::to_string(text.size()) + " bytes, more than the " +
                      std::to_string(kMaxConfigBytes) + " allowed");
    const std::string tooManyKeys = "more than " + std::to_string(kMaxConfigKeys) + " keys";
    const std::string tooManyValues = "more than " + std::to_string(kMaxConfigValues) + " values";
    ConfigParseResult result;
    std::size_t values = 0;
    std::size_t lineNumber = 0;
    std::size_t from = 0;
    bool parameterMode = false;
    std::size_t columnKeys = 0;
    // The equality matters: a text ending in LF yields one more, empty line, which is skipped
    // among data rows but becomes a key with an empty name after the marker. Empty text yields a
    // header with one empty cell.
    while (from <= text.size()) {
        std::size_t end = text.find('\n', from);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(from, end - from);
        from = end + 1;

        if (lineNumber == 0) {
            if (cellCount(line) > kMaxConfigKeys) return refuse(tooManyKeys);
            for (auto& cell : splitCells(line)) result.keys.push_back({std::move(cell), {}});
            columnKeys = result.keys.size();
            // A header that contains the marker still gives its column keys, but every line after
            // it is then read as a parameter.
            parameterMode = contains(line, kParameterMarker);
        } else if (parameterMode) {
            if (result.keys.size() >= kMaxConfigKeys) return refuse(tooManyKeys);
            // Removing the name only shortens the line: its cell count bounds the values.
            values += cellCount(line);
            if (values > kMaxConfigValues) return refuse(tooManyValues);
            result.keys.push_back(parameterKey(line));
        } else if (contains(line, kParameterMarker)) {
            // Tested before the comment rule, because the marker itself contains "//" and would
            // otherwise be skipped. The marker line makes no key.
            parameterMode = true;
        } else if (line.empty() || contains(line, "//")) {
            // blank or comment row
        } else {
            // Counted before splitting, so a row of a million cells costs nothing.
            const std::size_t n = cellCount(line);
            // Only a surplus of cells is an error. A short row is accepted and adds nothing to the
            // later columns, so these can end up with fewer values: under "a:b" the rows "1" and
            // "2:3" give a the values 1 and 2, and b just 3.
            if (n > columnKeys) {
                result.ok = false;
                result.errorLine = lineNumber;
                result.errorCells = n;
                result.columnKeys = columnKeys;
                return result;
            }
            values += n;
            if (values > kMaxConfigValues) return refuse(tooManyValues);
            auto cells = splitCells(line);
            // The check above keeps j below the number of column keys, so the index is in range.
            for (std::size_t j = 0; j < cells.size(); ++j) result.keys[j].values.push_back(std::move(cells[j]));
        }
        ++lineNumber;
    }
    return result;
}

}  // namespace remote
