// Which boards exist and the shortest time each accepts. The boards are the
// leaderboard identifiers of the settings (two per leaderboard map); the
// shortest time is the map's "Min time" column of the configuration file the
// server itself serves, read again whenever that file changes.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace server {
class ConfigModule;
}

namespace server::games {

struct BoardInfo {
    std::string scene;
    bool speedrun = false;
    int column = 0;  // remote-configuration column of this map and mode
};

class BoardRules {
public:
    // Boards from the process settings (core::settings().leaderboards).
    explicit BoardRules(ConfigModule& config);
    // For tests: boards given directly.
    BoardRules(ConfigModule& config, std::map<std::string, BoardInfo> boards);

    const BoardInfo* find(const std::string& board) const;
    // The least score in milliseconds the board takes: "Min time" seconds
    // x 1000. nullopt when the configuration has no number for the column.
    std::optional<std::int64_t> minScoreMs(const std::string& board);

private:
    ConfigModule& config_;
    std::map<std::string, BoardInfo> boards_;
    std::mutex mutex_;
    std::shared_ptr<const std::string> parsedFrom_;
    std::vector<std::string> minTimes_;  // "Min time" values by column
};

}  // namespace server::games
