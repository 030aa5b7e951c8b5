// A fresh folder per test, removed afterwards. Shared by the test areas.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

namespace testutil {

// Owns one folder on disk for its own lifetime. Copying is deleted because two owners would remove
// the same folder.
class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "airstrafe-test-XXXXXX").string();
        // mkdtemp overwrites the six X's in place, so the pattern must be a writable string. When
        // it fails, path_ stays empty.
        if (char* made = mkdtemp(pattern.data())) path_ = made;
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

}  // namespace testutil
