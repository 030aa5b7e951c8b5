// The download cache on disk, keyed by address and version: a file once
// kept for an address and version is read from disk from then on, and the
// address is never asked again, even if what it serves has changed (map
// bundles are asked with one version, so a kept bundle is final). Only
// content its user has checked is kept, and a kept file that no longer
// passes the check is thrown away, so a bad download never sticks.
//
//     http::DownloadCache cache(folder);
//     if (auto kept = cache.find(url, version)) use(*kept);
//     else { ...download, check...; cache.keep(url, version, bytes); }
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace http {

class DownloadCache {
public:
    explicit DownloadCache(std::filesystem::path folder);

    // The folder exists (it is made on first use); false when it cannot be.
    bool ready();
    // The kept content for address and version, or nullopt.
    std::optional<std::string> find(const std::string& url, std::uint32_t version) const;
    // Keeps content (written aside, then renamed: never half a file). False
    // when it could not be written; the download is still usable then.
    bool keep(const std::string& url, std::uint32_t version, std::string_view content);
    // Throws away what is kept for address and version.
    void discard(const std::string& url, std::uint32_t version);

    std::filesystem::path fileFor(const std::string& url, std::uint32_t version) const;
    const std::filesystem::path& folder() const { return folder_; }

private:
    std::filesystem::path folder_;
};

}  // namespace http
