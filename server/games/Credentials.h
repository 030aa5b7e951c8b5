// Hashing and comparison of the secrets the game services keep: session
// tokens and device credentials are random, high-entropy texts, so one
// SHA-256 over them is enough to keep the stored value useless to a reader
// of the database; comparisons take the same time whatever matches.
#pragma once

#include <string>
#include <string_view>

namespace server::games {

// Lower-case hex SHA-256 of `text`.
std::string sha256Hex(std::string_view text);
// Equal texts, in time that depends only on the lengths.
bool sameSecret(std::string_view a, std::string_view b);
// `bytes` random bytes from OpenSSL as lower-case hex.
std::string randomHexToken(std::size_t bytes);
// Exactly `length` characters of 0-9 a-f.
bool isLowerHex(std::string_view text, std::size_t length);

}  // namespace server::games
