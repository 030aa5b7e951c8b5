// Random identifiers and query texts for the cloud preference connector.
#pragma once

#include <string>
#include <string_view>

namespace cloudprefs {

// A version 4 UUID (RFC 4122: random bits from the OS, version nibble 4,
// variant bits 10) in its 36-character lower-case form, 8-4-4-4-12.
std::string makeUuidV4();

// RFC 3986 percent-encoding: every byte outside A-Z a-z 0-9 - . _ ~ becomes
// %XX (upper-case hex), so any text travels as one query value.
std::string percentEncode(std::string_view text);

}  // namespace cloudprefs
