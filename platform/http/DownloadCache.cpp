/*
 * Stores downloaded content as one file per address and version, named by a hash of the address.
 * Reading, writing and discarding share fileFor(), so they agree on the name, and no index is held
 * in memory.
 */
#include "platform/http/DownloadCache.h"

#include <fstream>
#include <sstream>

namespace http {

namespace {

// FNV-1a, twice with different seeds: a file name for any address without
// pulling a crypto library into the web client. Collisions only cost a
// download, since users check what they read.
std::string nameOf(const std::string& url) {
    auto fnv = [&](std::uint64_t h) {
        for (unsigned char c : url) h = (h ^ c) * 1099511628211ULL;
        return h;
    };
    // Each hash is padded to 16 hex digits, so the name has 32 characters and fits with its
    // terminator.
    char out[40];
    std::snprintf(out, sizeof out, "%016llx%016llx", static_cast<unsigned long long>(fnv(14695981039346656037ULL)),
                  static_cast<unsigned long long>(fnv(1469598103934665603ULL)));
    return out;
}

}  // namespace

DownloadCache::DownloadCache(std::filesystem::path folder) : folder_(std::move(folder)) {}

bool DownloadCache::ready() {
    std::error_code ec;
    std::filesystem::create_directories(folder_, ec);
    // The folder itself is tested because create_directories also returns false when the folder
    // already exists.
    return std::filesystem::is_directory(folder_, ec);
}

std::filesystem::path DownloadCache::fileFor(const std::string& url, std::uint32_t version) const {
    return folder_ / (nameOf(url) + "-" + std::to_string(version));
}

std::optional<std::string> DownloadCache::find(const std::string& url, std::uint32_t version) const {
    std::ifstream in(fileFor(url, version), std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    // An empty kept file is still a hit and gives an empty string, not nullopt.
    if (in.bad()) return std::nullopt;
    return text.str();
}

bool DownloadCache::keep(const std::string& url, std::uint32_t version, std::string_view content) {
    if (!ready()) return false;
    const auto file = fileFor(url, version);
    const auto temp = file.string() + ".part";
    {
        // The inner block closes the stream before the rename, and the explicit flush brings out
        // write errors that buffering would hide until then.
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(content.data(), static_cast<std::streamsize>(content.size()));
        if (!out.flush()) {
            std::error_code ec;
            std::filesystem::remove(temp, ec);
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(temp, file, ec);
    if (ec) std::filesystem::remove(temp, ec);
    return !ec;
}

void DownloadCache::discard(const std::string& url, std::uint32_t version) {
    std::error_code ec;
    std::filesystem::remove(fileFor(url, version), ec);
}

}  // namespace http
