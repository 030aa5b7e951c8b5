/*
 * Turns a map and mode into file paths under one folder and keeps the fastest replay offered
 * there. offer reads the kept file through load, compares times and overwrites it. Nothing is
 * cached, so two objects on the same folder work on the same files.
 */
#include "run/replay/BestReplays.h"

#include "platform/engine/Log.h"
#include "platform/engine/Paths.h"
#include "run/replay/ReplayCodec.h"

#include <filesystem>

namespace run::replay {

BestReplays::BestReplays(std::string folder)
    : folder_(folder.empty() ? engine::userDataDir() + "/replays" : std::move(folder)) {}

std::string BestReplays::pathOf(const std::string& map, const std::string& mode) const {
    return folder_ + "/" + map + "." + mode + ".asrp";
}

std::string BestReplays::segmentsPathOf(const std::string& map, const std::string& mode) const {
    return folder_ + "/" + map + "." + mode + ".segments.json";
}

std::optional<Replay> BestReplays::load(const std::string& map, const std::string& mode) const {
    auto read = readReplayFile(pathOf(map, mode));
    if (auto* r = std::get_if<Replay>(&read)) return std::move(*r);
    return std::nullopt;
}

bool BestReplays::offer(const Replay& replay) const {
    if (!replay.result.finished || !replay.result.valid) return false;
    // An equal time keeps the older replay: with 12.5 kept, another 12.5 is refused and 12.4
    // replaces it. A kept file that load can't read counts as none.
    if (auto kept = load(replay.map, replay.mode); kept && kept->result.time <= replay.result.time) return false;
    std::error_code ec;
    std::filesystem::create_directories(folder_, ec);
    std::string error;
    if (!writeReplayFile(pathOf(replay.map, replay.mode), replay, error)) {
        engine::log::warn("replay: " + error);
        return false;
    }
    return true;
}

}  // namespace run::replay
