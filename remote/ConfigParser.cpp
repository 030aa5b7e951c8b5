#include "remote/ConfigParser.h"

namespace remote {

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
    return "line " + std::to_string(errorLine + 1) + " has " + std::to_string(errorCells) +
           " cells but the header has " + std::to_string(columnKeys) + " column keys";
}

namespace {

bool contains(std::string_view line, std::string_view part) { return line.find(part) != std::string_view::npos; }

configvals parameterKey(std::string_view line) {
    configvals key;
    const std::size_t colon = line.find(':');
    key.keyname = std::string(colon == std::string_view::npos ? line : line.substr(0, colon));
    // The name is removed wherever "name:" occurs, not only at the front.
    key.values = splitCells(removeAll(line, key.keyname + ":"));
    return key;
}

}  // namespace

ConfigParseResult parseConfiguration(std::string_view text) {
    ConfigParseResult result;
    std::size_t lineNumber = 0;
    std::size_t from = 0;
    bool parameterMode = false;
    std::size_t columnKeys = 0;
    while (from <= text.size()) {
        std::size_t end = text.find('\n', from);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(from, end - from);
        from = end + 1;

        if (lineNumber == 0) {
            for (auto& cell : splitCells(line)) result.keys.push_back({std::move(cell), {}});
            columnKeys = result.keys.size();
            parameterMode = contains(line, kParameterMarker);
        } else if (parameterMode) {
            result.keys.push_back(parameterKey(line));
        } else if (contains(line, kParameterMarker)) {
            parameterMode = true;
        } else if (line.empty() || contains(line, "//")) {
            // blank or comment row
        } else {
            auto cells = splitCells(line);
            if (cells.size() > columnKeys) {
                result.ok = false;
                result.errorLine = lineNumber;
                result.errorCells = cells.size();
                result.columnKeys = columnKeys;
                return result;
            }
            for (std::size_t j = 0; j < cells.size(); ++j) result.keys[j].values.push_back(std::move(cells[j]));
        }
        ++lineNumber;
    }
    return result;
}

}  // namespace remote
