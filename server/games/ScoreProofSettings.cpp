#include "server/games/ScoreProofSettings.h"

#include "server/ServerSettingsFile.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <sstream>

namespace server::games {

namespace {

// Both bounds are inclusive. The setters cast without checking, so the range test has to run
// before `set`; a new row needs a `max` that fits its field's type.
struct NumberKey {
    const char* name;
    double min, max;
    bool whole;
    void (*set)(ScoreProofSettings&, double);
};

const NumberKey kNumbers[] = {
    {"workers", 1, 256, true, [](ScoreProofSettings& s, double v) { s.workers = static_cast<int>(v); }},
    {"queue", 1, 1e6, true, [](ScoreProofSettings& s, double v) { s.queue = static_cast<int>(v); }},
    {"cpu_seconds", 1, 3600, false, [](ScoreProofSettings& s, double v) { s.cpuSeconds = v; }},
    {"memory_mb", 0, 1 << 20, true,
     [](ScoreProofSettings& s, double v) { s.memoryMb = static_cast<int>(v); }},
    {"wall_seconds", 1, 3600, false, [](ScoreProofSettings& s, double v) { s.wallSeconds = v; }},
    {"max_frames", 1, 4.0 * 3600 * 240, true,
     [](ScoreProofSettings& s, double v) { s.maxFrames = static_cast<std::size_t>(v); }},
    {"max_replay_bytes", 1024, 64 << 20, true,
     [](ScoreProofSettings& s, double v) { s.maxReplayBytes = static_cast<std::size_t>(v); }},
    {"pending_seconds", 10, 86400, false, [](ScoreProofSettings& s, double v) { s.pendingSeconds = v; }},
    {"pending_per_address", 1, 1e6, true,
     [](ScoreProofSettings& s, double v) { s.pendingPerAddress = static_cast<int>(v); }},
};

}  // namespace

bool loadScoreProofSettings(const std::filesystem::path& file, ScoreProofSettings& settings, std::string& error) {
    nlohmann::json section;
    if (!readSettingsSection(file, "score_proofs", section, error)) return false;
    if (section.is_null()) return true;
    auto bad = [&](const std::string& key, const std::string& what) {
        error = file.string() + ": \"score_proofs." + key + "\" " + what;
        return false;
    };
    ScoreProofSettings read = settings;
    for (const auto& [name, value] : section.items()) {
        if (name == "mode") {
            if (!value.is_string() || (value != "required" && value != "off"))
                return bad(name, "must be \"required\" or \"off\"");
            read.required = value == "required";
            continue;
        }
        if (name == "verifier_mode") {
            if (!value.is_string() || (value != "warm" && value != "cold")) return bad(name, "must be \"warm\" or \"cold\"");
            read.warmVerifier = value == "warm";
            continue;
        }
        if (name == "refuse_copies") {
            if (!value.is_boolean()) return bad(name, "must be true or false");
            read.refuseCopies = value.get<bool>();
            continue;
        }
        if (name == "verifier" || name == "maps_dir") {
            if (!value.is_string()) return bad(name, "must be a text");
            (name == "verifier" ? read.verifier : read.mapsDir) = value.get<std::string>();
            continue;
        }
        const NumberKey* key = nullptr;
        for (const NumberKey& k : kNumbers)
            if (name == k.name) key = &k;
        if (!key) {
            error = file.string() + ": unknown setting \"score_proofs." + name + "\"";
            return false;
        }
        const double v = value.is_number() ? value.get<double>() : std::nan("");
        if (!(v >= key->min && v <= key->max) || (key->whole && v != std::floor(v))) {
            std::ostringstream range;
            range << "must be a" << (key->whole ? " whole" : "") << " number from " << key->min << " to " << key->max;
            return bad(name, range.str());
        }
        key->set(read, v);
    }
    settings = read;
    return true;
}

}  // namespace server::games
