/*
 * Packs a map's text into one byte string and takes it apart again. The layout is a magic line,
 * one line of JSON header, then the raw content up to the end. pack writes the content's size and
 * checksum into the header; unpack works both out again from the bytes it received and hands out a
 * name and content only when they agree. Both sides go through sha256Hex, so the digests compare
 * as plain text.
 */
#include "maps/bundle/MapBundle.h"

#include <nlohmann/json.hpp>
#include <openssl/evp.h>

namespace bundle {

std::string sha256Hex(std::string_view data) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(data.data(), data.size(), digest, &size, EVP_sha256(), nullptr);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < size; ++i) {
        // The high half of the byte comes first, so 0x3f becomes "3f"; a SHA-256 digest of 32
        // bytes gives 64 characters.
        out.push_back(kHex[digest[i] >> 4]);
        out.push_back(kHex[digest[i] & 15]);
    }
    return out;
}

bool isBundleName(std::string_view name) {
    if (name.empty() || name.size() > 64) return false;
    for (char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
    return true;
}

std::string pack(std::string_view name, std::string_view content) {
    const nlohmann::json header = {{"format", kFormatVersion},
                                   {"name", name},
                                   {"sha256", sha256Hex(content)},
                                   {"size", content.size()}};
    std::string out(kMagic);
    out += '\n';
    // dump() without an indent yields a single line and escapes control characters, so the newline
    // added next is the one unpack takes as the header's end.
    out += header.dump();
    out += '\n';
    out += content;
    return out;
}

Unpacked unpack(std::string_view bytes, std::string_view expectedName) {
    Unpacked u;
    // Resets u first, so a refused bundle carries its error and no name or content.
    auto refuse = [&](std::string why) {
        u = Unpacked{};
        u.error = std::move(why);
        return u;
    };
    if (bytes.size() > kMaxBundleBytes) return refuse("bundle larger than 16 MiB");
    const auto magicEnd = bytes.find('\n');
    if (magicEnd == std::string_view::npos || bytes.substr(0, magicEnd) != kMagic)
        return refuse("not a map bundle");
    const auto headerEnd = bytes.find('\n', magicEnd + 1);
    if (headerEnd == std::string_view::npos || headerEnd - magicEnd - 1 > kMaxHeaderBytes)
        return refuse("bundle header missing or too long (truncated?)");
    // The last argument turns parse exceptions off; broken JSON comes back as a discarded value,
    // which the next line refuses.
    const auto header = nlohmann::json::parse(bytes.substr(magicEnd + 1, headerEnd - magicEnd - 1), nullptr, false);
    if (header.is_discarded() || !header.is_object()) return refuse("bundle header is not a JSON object");
    // Gives null for a missing key, so each check below tests the pointer before the type.
    const auto field = [&](const char* key) -> const nlohmann::json* {
        auto it = header.find(key);
        return it == header.end() ? nullptr : &*it;
    };
    const auto* format = field("format");
    const auto* name = field("name");
    const auto* size = field("size");
    const auto* sum = field("sha256");
    if (!format || !format->is_number_integer()) return refuse("bundle header: no format version");
    if (format->get<long long>() != kFormatVersion)
        return refuse("bundle format " + std::to_string(format->get<long long>()) + " is not supported (this build reads " +
                      std::to_string(kFormatVersion) + ")");
    if (!name || !name->is_string() || !isBundleName(name->get<std::string>())) return refuse("bundle header: bad name");
    if (!expectedName.empty() && name->get<std::string>() != expectedName)
        return refuse("bundle holds \"" + name->get<std::string>() + "\", not \"" + std::string(expectedName) + "\"");
    if (!size || !size->is_number_unsigned()) return refuse("bundle header: bad size");
    if (!sum || !sum->is_string()) return refuse("bundle header: no checksum");
    // Only the first two newlines separate parts; later ones belong to the content.
    const std::string_view content = bytes.substr(headerEnd + 1);
    // Compared before hashing, so a cut-off download is reported as such and not as a checksum
    // mismatch.
    if (content.size() != size->get<unsigned long long>())
        return refuse("bundle content is " + std::to_string(content.size()) + " bytes, header says " +
                      std::to_string(size->get<unsigned long long>()) + " (truncated?)");
    if (sha256Hex(content) != sum->get<std::string>()) return refuse("bundle checksum does not match its content");
    u.name = name->get<std::string>();
    u.content = std::string(content);
    return u;
}

}  // namespace bundle
