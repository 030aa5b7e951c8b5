// The player's best replay per map and mode, kept in the data folder as
// replays/<map>.<mode>.asrp. Only a finished, valid run that beats the kept
// one replaces it (written to a side file, then renamed over it).
#pragma once

#include "run/replay/Replay.h"

#include <optional>
#include <string>

namespace run::replay {

class BestReplays {
public:
    // folder empty: <user data folder>/replays.
    explicit BestReplays(std::string folder = {});

    std::string pathOf(const std::string& map, const std::string& mode) const;
    // The best segments beside it: replays/<map>.<mode>.segments.json.
    std::string segmentsPathOf(const std::string& map, const std::string& mode) const;
    // The kept replay, if there is a readable one.
    std::optional<Replay> load(const std::string& map, const std::string& mode) const;
    // Keeps the replay when it is a better valid finish; true when kept.
    bool offer(const Replay& replay) const;

private:
    std::string folder_;
};

}  // namespace run::replay
