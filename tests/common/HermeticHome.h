// A home folder of one's own: HOME and the XDG data, config and cache
// folders point at an empty temporary folder for as long as this lives
// (then back where they pointed), so nothing a test or benchmark does reads
// or writes the user's own data folder: a played game there must not
// change a result. Children started meanwhile inherit it. Test programs get
// one per test (HomePerTest.h), benchmark programs one per run.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace testutil {

class HermeticHome {
public:
    HermeticHome() {
        std::string pattern = (std::filesystem::temp_directory_path() / "airstrafe-home-XXXXXX").string();
        if (!mkdtemp(pattern.data())) {
            // Better no test at all than one that runs in the user's folder.
            std::perror("HermeticHome: mkdtemp");
            std::exit(1);
        }
        path_ = pattern;
        point("HOME", path_);
        point("XDG_DATA_HOME", path_ / ".local/share");
        point("XDG_CONFIG_HOME", path_ / ".config");
        point("XDG_CACHE_HOME", path_ / ".cache");
    }
    ~HermeticHome() {
        for (const auto& [name, value] : previous_) {
            value ? ::setenv(name, value->c_str(), 1) : ::unsetenv(name);
        }
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    HermeticHome(const HermeticHome&) = delete;
    HermeticHome& operator=(const HermeticHome&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    void point(const char* name, const std::filesystem::path& to) {
        const char* was = std::getenv(name);
        previous_.emplace_back(name, was ? std::optional<std::string>(was) : std::nullopt);
        ::setenv(name, to.c_str(), 1);
    }

    std::filesystem::path path_;
    std::vector<std::pair<const char*, std::optional<std::string>>> previous_;
};

}  // namespace testutil
