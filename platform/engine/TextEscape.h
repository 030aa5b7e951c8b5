// Texts from files and the network shown in one-line messages: control
// characters (a line break, a terminal escape) become \xNN, so a message
// stays one line and cannot steer a terminal.
#pragma once

#include <string>
#include <string_view>

namespace engine {

inline std::string escapeControls(std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7f) {
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

}  // namespace engine
