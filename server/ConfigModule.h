// The remote configuration file, served from the data folder. The operator
// changes it by replacing the file; each request checks whether the file
// changed and rereads it, so no restart is needed. A symbolic link in its
// place is refused (404 and one warning): it could point at any file of
// the machine. Readers share one copy of the content.
#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

struct stat;

namespace server {

class HttpServer;

inline constexpr const char* kConfigPath = "/configurations/configs.bcf";

class ConfigModule {
public:
    explicit ConfigModule(std::filesystem::path dataDir);

    // Writes the shipped default when the data folder has no configuration
    // yet; an existing file (even an empty one) is the operator's and stays.
    bool seed(std::string& error);
    void addRoutes(HttpServer& server);

    const std::filesystem::path& file() const { return file_; }
    // The current content, or nullptr when the file is missing, unreadable,
    // not a regular file or a symbolic link.
    std::shared_ptr<const std::string> content();

private:
    struct Stamp {
        std::uintmax_t size = 0;
        std::uintmax_t inode = 0;
        long long mtimeNs = 0;
        bool operator==(const Stamp&) const = default;
    };
    enum class Refusal { None, Link, NotAFile };

    static Stamp stampOf(const struct stat& st);
    std::shared_ptr<const std::string> forget(Refusal why);

    std::filesystem::path file_;
    std::mutex mutex_;
    Stamp stamp_;
    std::shared_ptr<const std::string> cached_;
    Refusal refusal_ = Refusal::None;
};

}  // namespace server
