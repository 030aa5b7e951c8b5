// Map bundles: a map file packed with its name, a format version and a
// SHA-256 checksum of its content, so a downloaded map is checked before
// anything of it is used. maps/BUNDLE.md describes the format for people.
//
//     std::string bytes = bundle::pack("bhop_eazy", mapFileText);
//     bundle::Unpacked u = bundle::unpack(bytes, "bhop_eazy");
//     if (!u.ok()) show(u.error); else parse(u.content);
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace bundle {

inline constexpr std::string_view kMagic = "airstrafe-map-bundle";
inline constexpr int kFormatVersion = 1;
// Larger bundles are refused before they are read (a map file's own limit
// is lower; this only bounds what a download may hold).
inline constexpr std::size_t kMaxBundleBytes = 16u * 1024u * 1024u;
inline constexpr std::size_t kMaxHeaderBytes = 4096;

struct Unpacked {
    std::string name;     // the bundle's own name (the map's scene name)
    std::string content;  // the map file text
    std::string error;    // set when the bundle is refused
    bool ok() const { return error.empty(); }
};

// Lower-case hex SHA-256 of `data`.
std::string sha256Hex(std::string_view data);

// A bundle of `content` under `name`.
std::string pack(std::string_view name, std::string_view content);

// Checks magic, header, format version, name (must equal `expectedName`
// when that is not empty), size and checksum, in that order.
Unpacked unpack(std::string_view bytes, std::string_view expectedName = {});

// Names a bundle may carry: letters, digits and '_', 1 to 64 of them.
bool isBundleName(std::string_view name);

}  // namespace bundle
