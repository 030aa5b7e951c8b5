// Texts one peer sends for others to read (chat lines, nicknames): control
// bytes and invalid UTF-8 are replaced before anything is relayed, so a
// message cannot start a line of its own ("\n[alice]: ...") or carry
// terminal escapes to whoever prints it.
#pragma once

#include <string>

namespace server {

// Every control character (C0, DEL, C1, the line and paragraph separators)
// becomes a space; every byte that is not part of valid UTF-8 (overlong
// forms, surrogates, code points past U+10FFFF, cut sequences) becomes
// U+FFFD. The result is never longer than `maxBytes`, cut at a character
// boundary.
std::string cleanText(const std::string& text, std::size_t maxBytes);

}  // namespace server
