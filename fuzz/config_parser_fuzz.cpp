// Any bytes as a configuration file: the parser must not crash, and what it
// returns must hold together (the stored-copy form round-trips the values).
#include "remote/ConfigParser.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const remote::ConfigParseResult result = remote::parseConfiguration(text);
    if (result.overLimit()) {
        // Refused whole: no keys, and a text that says which limit.
        if (!result.keys.empty() || result.errorText().empty()) std::abort();
        return 0;
    }
    if (result.keys.empty()) std::abort();  // the header always gives a key
    if (!result.ok && (result.errorCells <= result.columnKeys || result.errorText().empty())) std::abort();
    for (const auto& key : result.keys) {
        // Cells never hold the separators: the stored form splits back the same.
        if (key.keyname.find('\n') != std::string::npos) std::abort();
        for (const auto& v : key.values)
            if (v.find(':') != std::string::npos || v.find('\n') != std::string::npos) std::abort();
        if (!key.values.empty() && remote::splitCells(remote::joinCells(key.values)) != key.values) std::abort();
    }
    return 0;
}
