// Any bytes as the stored text of an integer array (a cloud save or a hand-
// edited store can hold anything): decoding must not crash, and whatever
// decodes must encode back to a text of the same length that decodes the same.
#include "platform/prefs/IntArrayText.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // Base64 leaves the pad bits of the last group free ("AR==" reads as
    // "AQ=="), so a decoded text re-encodes to the canonical form, which
    // then decodes to the same values.
    if (auto ints = prefs::decodeIntArray(text)) {
        const std::string canonical = prefs::encodeIntArray(*ints);
        if (canonical.size() != text.size() || prefs::decodeIntArray(canonical) != ints) std::abort();
    }
    if (auto bytes = prefs::base64Decode(text)) {
        const std::string canonical = prefs::base64Encode(*bytes);
        if (canonical.size() != text.size() || prefs::base64Decode(canonical) != bytes) std::abort();
    }
    // And the other way: the bytes as array contents always round-trip.
    std::vector<int> values(size / 4);
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = static_cast<int>(static_cast<std::uint32_t>(data[4 * i]) |
                                     static_cast<std::uint32_t>(data[4 * i + 1]) << 8 |
                                     static_cast<std::uint32_t>(data[4 * i + 2]) << 16 |
                                     static_cast<std::uint32_t>(data[4 * i + 3]) << 24);
    if (prefs::decodeIntArray(prefs::encodeIntArray(values)) != values) std::abort();
    return 0;
}
