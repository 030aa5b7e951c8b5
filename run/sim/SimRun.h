// Runs a SimScript headless: the real controller in a real physics world,
// one JSON object per frame (or every Nth frame) to `out`, optionally a
// summary line at the end.
#pragma once

#include "run/sim/SimScript.h"

#include <ostream>

namespace run::sim {

struct SimOptions {
    int every = 1;         // print every Nth frame (the last frame always)
    bool frames = true;    // print frame lines at all
    bool summary = false;  // print a summary line at the end
};

void runSim(const SimScript& script, const SimOptions& options, std::ostream& out);

}  // namespace run::sim
