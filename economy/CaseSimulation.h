// Opening many cases of one kind headless, for designers checking drop
// rates: each open builds a real opening panel, lets its CaseScript build
// the 200-cell strip, spins it and runs frames until the reel has stopped
// and paid (push-backs from gaps included). BP prizes are paid into the
// process's Globals; skins are only counted (no inventory is attached), so
// run it over an in-memory store.
#pragma once

#include "economy/EconomyRules.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>

namespace economy {

struct SimulationOptions {
    int caseKind = 0;
    std::int64_t opens = 0;
    std::uint64_t seed = 0;
    // Frame time of the headless frames, seconds. The reel's stop does not
    // depend on it for the drop chances; a long frame makes a run faster.
    double frameTime = 0.25;
    // Called now and then with the opens done so far.
    std::function<void(std::int64_t done)> progress;
};

struct SimulationResult {
    bool ok = false;
    std::string error;
    std::array<std::int64_t, kRarityCount> classes{};  // by Rarity
    std::map<std::string, std::int64_t> items;         // picture name -> count
    std::int64_t bpPaid = 0;
    std::int64_t frames = 0;
    std::int64_t pushBacks = 0;  // stops on a gap
};

SimulationResult simulateOpens(const SimulationOptions& options);

}  // namespace economy
