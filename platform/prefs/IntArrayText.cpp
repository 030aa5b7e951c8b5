/*
 * Converts integer arrays to Base64 text and back in two layers: the array functions lay out or
 * parse the bytes, and the Base64 pair beneath them maps bytes to characters. Decoding reports
 * malformed input as nullopt and never returns a partial result. Both directions use one alphabet,
 * from which the reverse table is computed at compile time, so they cannot drift apart.
 */
#include "platform/prefs/IntArrayText.h"

#include <array>
#include <cstdint>

namespace prefs {

namespace {
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Characters outside the alphabet, '=' included, map to -1, because 0 is already the value of 'A'.
constexpr std::array<int, 256> makeReverse() {
    std::array<int, 256> table{};
    for (int& v : table) v = -1;
    for (int i = 0; i < 64; ++i) table[static_cast<unsigned char>(kAlphabet[i])] = i;
    return table;
}
constexpr std::array<int, 256> kReverse = makeReverse();
}  // namespace

std::string base64Encode(std::string_view bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    auto byteAt = [&](std::size_t k) {
        // Without the unsigned char step, a byte of 0x80 or more could sign-extend and overwrite
        // its neighbours in the OR.
        return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[k]));
    };
    for (; i + 3 <= bytes.size(); i += 3) {
        std::uint32_t n = byteAt(i) << 16 | byteAt(i + 1) << 8 | byteAt(i + 2);
        out += kAlphabet[n >> 18 & 63];
        out += kAlphabet[n >> 12 & 63];
        out += kAlphabet[n >> 6 & 63];
        out += kAlphabet[n & 63];
    }
    std::size_t rest = bytes.size() - i;
    // One leftover byte fills two characters, with four zero bits at the end: byte 1 gives the
    // values 0 and 16, so "AQ==".
    if (rest == 1) {
        std::uint32_t n = byteAt(i) << 16;
        out += kAlphabet[n >> 18 & 63];
        out += kAlphabet[n >> 12 & 63];
        out += "==";
    } else if (rest == 2) {
        std::uint32_t n = byteAt(i) << 16 | byteAt(i + 1) << 8;
        out += kAlphabet[n >> 18 & 63];
        out += kAlphabet[n >> 12 & 63];
        out += kAlphabet[n >> 6 & 63];
        out += '=';
    }
    return out;
}

// Strict: whole quads only, alphabet characters only, '=' only as the one or
// two last characters. Unused low bits of the last quad are not checked.
std::optional<std::string> base64Decode(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    std::string out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        bool last = i + 4 == text.size();
        int pad = 0;
        // Padding is counted only in the last quad; any other '=' reaches the table lookup and is
        // rejected.
        if (last) {
            if (text[i + 3] == '=') ++pad;
            if (pad && text[i + 2] == '=') ++pad;
        }
        std::uint32_t n = 0;
        for (int k = 0; k < 4; ++k) {
            // A padded position adds six zero bits, so the shifts below fit every quad.
            int v = 0;
            if (k < 4 - pad) {
                v = kReverse[static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)])];
                if (v < 0) return std::nullopt;
            }
            n = n << 6 | static_cast<std::uint32_t>(v);
        }
        out += static_cast<char>(n >> 16 & 0xff);
        if (pad < 2) out += static_cast<char>(n >> 8 & 0xff);
        if (pad < 1) out += static_cast<char>(n & 0xff);
    }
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
