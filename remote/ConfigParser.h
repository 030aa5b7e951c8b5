// Kept name: see docs/NAMES.md.
// The remote configuration file format, as a pure function over its text
// (the reader component, `airstrafe config parse` and the fuzzer share it).
//
// Lines are split at LF only (a CR stays in the last cell); cells at ":".
// Line 0 is the header: each cell a column key. Up to the marker line
// (containing "//parametrs") lines are data rows, one value per column key,
// skipping empty lines and lines containing "//". After the marker every
// line is one key: the name is the text before the first ":" (the whole line
// without one), the values what is left after removing every "name:" from
// the line, split at ":".
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace remote {

// What a configuration may hold. The shipped file is under 1 kB with 2
// column keys and 100 rows; a text beyond these is refused as a whole, so
// a hostile or broken server can neither fill memory nor the store.
inline constexpr std::size_t kMaxConfigBytes = 1024 * 1024;
inline constexpr std::size_t kMaxConfigKeys = 1000;       // column keys and parameter keys together
inline constexpr std::size_t kMaxConfigValues = 100'000;  // every value of every key

// One configuration key and its values, in file order.
struct configvals {
    std::string keyname;
    std::vector<std::string> values;
    bool operator==(const configvals&) const = default;
};

struct ConfigParseResult {
    std::vector<configvals> keys;  // on failure: the keys parsed so far
    bool ok = true;
    // On failure: the data row that has more cells than there are column keys.
    std::size_t errorLine = 0;  // counted from 0, the header being line 0
    std::size_t errorCells = 0;
    std::size_t columnKeys = 0;
    // On failure: which limit the text broke ("more than 1000 keys"); empty
    // for the too-many-cells failure above. The keys are then empty.
    std::string limit;
    bool overLimit() const { return !ok && !limit.empty(); }

    // "line 5 has 3 cells but the header has 2 column keys" (1-based line, as
    // an editor shows it); empty when ok.
    std::string errorText() const;
};

inline constexpr std::string_view kParameterMarker = "//parametrs";

ConfigParseResult parseConfiguration(std::string_view text);

// Splits at every separator, keeping empty cells: "" gives one empty cell.
std::vector<std::string> splitCells(std::string_view text, char separator = ':');
std::string joinCells(const std::vector<std::string>& cells, char separator = ':');
// Every non-overlapping occurrence of `pattern` removed, left to right, in
// one pass. `pattern` must not be empty.
std::string removeAll(std::string_view text, std::string_view pattern);

}  // namespace remote
