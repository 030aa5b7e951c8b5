#include "app/headless/RunSummary.h"

#include "run/RunRules.h"
#include "run/RunTexts.h"

#include <cmath>
#include <cstdlib>

namespace headless {

namespace {

// Seconds to the millisecond (the leaderboard's unit); keeps float noise
// such as 12.350000381 out of the JSON.
double seconds(double t) { return std::round(t * 1000.0) / 1000.0; }

// The exact run clock: the shortest text that reads back as the same float.
double exactSeconds(float t) { return std::strtod(run::floatText(t).c_str(), nullptr); }

}  // namespace

nlohmann::json toJson(const RunSummary& s) {
    nlohmann::json out = {{"map", s.map},
            {"mode", s.mode},
            {"finished", s.finished},
            {"deaths", s.deaths},
            {"time", s.finished ? nlohmann::json(run::boardSeconds(s.time)) : nlohmann::json(nullptr)},
            {"time_exact", s.finished ? nlohmann::json(exactSeconds(s.time)) : nlohmann::json(nullptr)},
            {"valid", s.valid},
            {"min_time", s.minTime ? nlohmann::json(*s.minTime) : nlohmann::json(nullptr)},
            {"record_before", seconds(s.recordBefore)},
            {"record_after", seconds(s.recordAfter)},
            {"bp_before", s.bpBefore},
            {"bp_after", s.bpAfter},
            {"rank_before", s.rankBefore},
            {"rank_after", s.rankAfter},
            {"leaderboard", s.leaderboard},
            {"simulated_seconds", seconds(s.simulatedSeconds)},
            {"restarts", s.restarts},
            {"saved", s.saved},
            {"save_error", s.saved ? nlohmann::json(nullptr) : nlohmann::json(s.saveError)}};
    if (!s.online) return out;
    out["room"] = s.room;
    out["role"] = s.role;
    out["nickname"] = s.nickname;
    if (s.race)
        out["race"] = {{"races", s.race->races},
                       {"won", s.race->won},
                       {"winner", s.race->winner ? nlohmann::json(*s.race->winner) : nlohmann::json(nullptr)},
                       {"bp_won", s.race->bpWon}};
    if (!s.switches.empty()) {
        nlohmann::json list = nlohmann::json::array();
        for (const RunSummary::RoleSwitch& w : s.switches)
            list.push_back({{"to", w.to}, {"at", seconds(w.at)}, {"checkpoint", w.checkpoint}, {"clock", seconds(w.clock)}});
        out["switches"] = list;
        out["resumed"] = s.resumed ? nlohmann::json{{"clock", seconds(s.resumed->clock)},
                                                    {"position", {s.resumed->x, s.resumed->y, s.resumed->z}}}
                                   : nlohmann::json(nullptr);
    }
    if (s.slashes > 0) out["slashes"] = s.slashes;
    if (s.nextPresses > 0) out["next_presses"] = s.nextPresses;
    if (!s.targets.empty()) out["targets"] = s.targets;
    if (s.role == "viewer" || !s.switches.empty())
        out["watched"] = s.watched ? nlohmann::json{{"nickname", s.watched->nickname},
                                                    {"speed", std::round(s.watched->speed * 100.0f) / 100.0},
                                                    {"clock", seconds(s.watched->clock)},
                                                    {"view", s.watched->firstPerson ? "first person" : "orbit"},
                                                    {"screen", {{"speed", s.watched->speedText},
                                                                {"clock", s.watched->clockText}}}}
                                   : nlohmann::json(nullptr);
    return out;
}

}  // namespace headless
