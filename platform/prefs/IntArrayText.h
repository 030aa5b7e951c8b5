// The stored text form of an integer array: the marker byte 1, then each
// element as a 32-bit int, least significant byte first, all encoded in
// standard Base64 (RFC 4648 alphabet, '=' padding, no line breaks). A 50-int
// array is 201 bytes, 268 characters. Cloud save copies these texts between
// installations unchanged, so the form must never drift.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace prefs {

inline constexpr unsigned char kIntArrayMarker = 1;

std::string encodeIntArray(const std::vector<int>& values);

// nullopt unless the text is valid Base64 that decodes to the marker byte
// followed by a whole number of 4-byte ints. "AQ==" is a valid empty array.
std::optional<std::vector<int>> decodeIntArray(std::string_view text);

// What the game reads: a text that does not decode is an empty array.
inline std::vector<int> readIntArray(std::string_view text) {
    return decodeIntArray(text).value_or(std::vector<int>{});
}

// Plain Base64, exposed for the tests and tools.
std::string base64Encode(std::string_view bytes);
std::optional<std::string> base64Decode(std::string_view text);

}  // namespace prefs
