// The remote configuration file, served from the data folder. The operator
// changes it by replacing the file; each request checks whether the file
// changed and rereads it, so no restart is needed.
#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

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
    // The current content, or nullptr when the file is missing or unreadable.
    std::shared_ptr<const std::string> content();

private:
    struct Stamp {
        std::uintmax_t size = 0;
        std::uintmax_t inode = 0;
        long long mtimeNs = 0;
        bool operator==(const Stamp&) const = default;
    };

    std::filesystem::path file_;
    std::mutex mutex_;
    Stamp stamp_;
    std::shared_ptr<const std::string> cached_;
};

}  // namespace server
