#include "server/games/BoardRules.h"

#include "core/MapCatalogue.h"
#include "core/RunRules.h"
#include "core/Settings.h"
#include "remote/ConfigParser.h"
#include "server/ConfigModule.h"

#include <charconv>

namespace server::games {

namespace {
std::map<std::string, BoardInfo> boardsFromSettings() {
    std::map<std::string, BoardInfo> boards;
    const auto& ids = core::settings().leaderboards;
    for (const core::MapInfo& map : core::allMaps()) {
        if (!map.hasLeaderboards || map.buildPosition < 0) continue;
        auto it = ids.find(std::string(map.scene));
        if (it == ids.end()) continue;
        // A map may have just one of its two boards; an empty identifier adds none.
        if (!it->second.classic.empty())
            boards[it->second.classic] = {std::string(map.scene), false,
                                          core::classicColumn(map.buildPosition)};
        if (!it->second.speed.empty())
            boards[it->second.speed] = {std::string(map.scene), true,
                                        core::speedrunColumn(map.buildPosition)};
    }
    return boards;
}
}  // namespace

BoardRules::BoardRules(ConfigModule& config) : BoardRules(config, boardsFromSettings()) {}

BoardRules::BoardRules(ConfigModule& config, std::map<std::string, BoardInfo> boards)
    : config_(config), boards_(std::move(boards)) {}

const BoardInfo* BoardRules::find(const std::string& board) const {
    auto it = boards_.find(board);
    return it == boards_.end() ? nullptr : &it->second;
}

std::optional<std::int64_t> BoardRules::minScoreMs(const std::string& board) {
    const BoardInfo* info = find(board);
    if (!info) return std::nullopt;
    std::shared_ptr<const std::string> text = config_.content();
    std::string value;
    {
        std::lock_guard lock(mutex_);
        if (text != parsedFrom_) {
            parsedFrom_ = text;
            minTimes_.clear();
            if (text) {
                for (const auto& key : remote::parseConfiguration(*text).keys)
                    if (key.keyname == core::kMinTimeKey) minTimes_ = key.values;
            }
        }
        if (info->column >= 0 && static_cast<std::size_t>(info->column) < minTimes_.size())
            value = minTimes_[static_cast<std::size_t>(info->column)];
    }
    std::int64_t seconds = 0;
    auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), seconds);
    if (value.empty() || ec != std::errc() || end != value.data() + value.size() || seconds < 0)
        return std::nullopt;
    return core::minScoreMillis(seconds);
}

}  // namespace server::games
