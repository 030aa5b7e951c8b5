// The one JSON object `airstrafe play --headless` prints: what the run did
// and what it changed in the store.
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

namespace headless {

struct RunSummary {
    std::string map;
    std::string mode;
    bool finished = false;
    int deaths = 0;
    float time = 0.0f;             // run clock at the finish (seconds)
    bool valid = false;            // the finish beat the map's minimum time
    std::optional<int> minTime;    // "Min time" of the map and mode; none when the configuration has none
    float recordBefore = 0.0f, recordAfter = 0.0f;
    int bpBefore = 0, bpAfter = 0;
    int rankBefore = 0, rankAfter = 0;
    std::string leaderboard;       // the run's leaderboard id (empty for maps without boards)
    double simulatedSeconds = 0.0; // frames run × frame time
    int restarts = 0;              // bot restarts from the start after getting stuck
    // False when the store could not be written at the end: the record, BP
    // and rank "after" then live in memory only and are lost.
    bool saved = true;
    std::string saveError;         // why, when !saved

    // Online roles (race, host, viewer) only.
    struct RaceTally {
        int races = 0;   // race results announced while this process played
        int won = 0;     // of them declared by this racer
        std::optional<std::string> winner;  // the last announced winner
        int bpWon = 0;
    };
    struct Watched {
        std::string nickname;  // the host watched last
        float speed = 0.0f;    // the last speed and clock it sent
        float clock = 0.0f;
        std::string speedText, clockText;  // what the viewer's screen showed of them
        bool firstPerson = false;          // the view at the end: first person or orbit
    };
    struct RoleSwitch {
        std::string to;        // "viewer" or "host"
        double at = 0.0;       // simulated seconds
        int checkpoint = 0;    // the checkpoint carried over (0: none)
        float clock = 0.0f;    // the run clock at the checkpoint
    };
    struct Resumed {           // the run after switching back to playing
        float clock = 0.0f;    // the run clock it resumed with; where it was placed:
        float x = 0.0f, y = 0.0f, z = 0.0f;
    };
    bool online = false;
    std::string room, role, nickname;
    std::vector<RoleSwitch> switches;     // in order
    std::optional<Resumed> resumed;
    int slashes = 0;                      // presses of the slash control
    int nextPresses = 0;                  // viewer: presses of "Next player"
    std::vector<std::string> targets;     // viewer: the hosts watched, one entry per change
    std::optional<RaceTally> race;        // racers
    std::optional<Watched> watched;       // viewers that found a host
};

nlohmann::json toJson(const RunSummary& s);

}  // namespace headless
