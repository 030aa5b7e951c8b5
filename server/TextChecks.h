// Checks on texts clients send: one UTF-8 reader for every module.
#pragma once

#include <string_view>

namespace server {

// Well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
// With `printable`, control characters (C0, DEL and C1) are refused too.
bool isUtf8Text(std::string_view text, bool printable = false);

}  // namespace server
