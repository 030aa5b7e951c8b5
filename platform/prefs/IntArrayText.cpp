#include "platform/prefs/IntArrayText.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cstdint>

namespace prefs {

namespace {
// OpenSSL takes int lengths: long texts go through in slices, each a whole
// number of groups (3 bytes in, 4 characters out).
constexpr std::size_t kBytesPerSlice = 3u << 20;
constexpr std::size_t kCharsPerSlice = kBytesPerSlice / 3 * 4;

bool inAlphabet(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

// The padding count of a text the decoder takes, or -1: whole quads only,
// alphabet characters only, '=' only as the one or two last characters.
// OpenSSL's decoder alone would also take leading and trailing white space.
int paddingOfStrictText(std::string_view text) {
    if (text.size() % 4 != 0) return -1;
    int pad = 0;
    if (!text.empty() && text.back() == '=') pad = text[text.size() - 2] == '=' ? 2 : 1;
    for (std::size_t i = 0; i + static_cast<std::size_t>(pad) < text.size(); ++i)
        if (!inAlphabet(text[i])) return -1;
    return pad;
}
}  // namespace

std::string base64Encode(std::string_view bytes) {
    std::string out((bytes.size() + 2) / 3 * 4 + 1, '\0');  // + the terminator EVP_EncodeBlock writes
    std::size_t written = 0;
    for (std::size_t at = 0; at < bytes.size(); at += kBytesPerSlice) {
        const std::size_t n = std::min(kBytesPerSlice, bytes.size() - at);
        written += static_cast<std::size_t>(
            EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data() + written),
                            reinterpret_cast<const unsigned char*>(bytes.data() + at), static_cast<int>(n)));
    }
    out.resize(written);
    return out;
}

// Strict (paddingOfStrictText). Unused low bits of the last quad are not
// checked.
std::optional<std::string> base64Decode(std::string_view text) {
    const int pad = paddingOfStrictText(text);
    if (pad < 0) return std::nullopt;
    std::string out(text.size() / 4 * 3, '\0');
    std::size_t written = 0;
    for (std::size_t at = 0; at < text.size(); at += kCharsPerSlice) {
        const std::size_t n = std::min(kCharsPerSlice, text.size() - at);
        const int got = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data() + written),
                                        reinterpret_cast<const unsigned char*>(text.data() + at), static_cast<int>(n));
        if (got < 0) return std::nullopt;
        written += static_cast<std::size_t>(got);
    }
    // EVP_DecodeBlock gives 3 bytes for every quad, padding included.
    out.resize(written - static_cast<std::size_t>(pad));
    return out;
}

std::string encodeIntArray(const std::vector<int>& values) {
    std::string bytes;
    bytes.reserve(1 + 4 * values.size());
    bytes += static_cast<char>(kIntArrayMarker);
    for (int value : values) {
        auto u = static_cast<std::uint32_t>(value);
        // Shifting fixes the byte order whatever the machine's own: 300 becomes 2C 01 00 00.
        for (int shift = 0; shift < 32; shift += 8) bytes += static_cast<char>(u >> shift & 0xff);
    }
    return base64Encode(bytes);
}

std::optional<std::vector<int>> decodeIntArray(std::string_view text) {
    std::optional<std::string> bytes = base64Decode(text);
    // Empty text is valid Base64, so emptiness is tested before the first byte is read and before
    // size() - 1 could wrap.
    if (!bytes || bytes->empty() || static_cast<unsigned char>((*bytes)[0]) != kIntArrayMarker ||
        (bytes->size() - 1) % 4 != 0)
        return std::nullopt;
    std::vector<int> values;
    values.reserve((bytes->size() - 1) / 4);
    for (std::size_t i = 1; i < bytes->size(); i += 4) {
        std::uint32_t u = 0;
        // Starts at the highest byte, so the first stored one ends up lowest.
        for (int k = 3; k >= 0; --k)
            u = u << 8 | static_cast<unsigned char>((*bytes)[i + static_cast<std::size_t>(k)]);
        values.push_back(static_cast<int>(u));
    }
    return values;
}

}  // namespace prefs
