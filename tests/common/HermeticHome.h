// A home folder of the test process's own: HOME and the XDG data, config and
// cache folders point at an empty temporary folder for as long as this
// lives, so nothing a test does reads or writes the user's own data folder
// (a played game there must not change a result). Every test main makes
// one before anything else runs; children the test starts inherit it.
#pragma once

#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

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
        ::setenv("HOME", path_.c_str(), 1);
        ::setenv("XDG_DATA_HOME", (path_ / ".local/share").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (path_ / ".config").c_str(), 1);
        ::setenv("XDG_CACHE_HOME", (path_ / ".cache").c_str(), 1);
    }
    ~HermeticHome() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    HermeticHome(const HermeticHome&) = delete;
    HermeticHome& operator=(const HermeticHome&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace testutil
