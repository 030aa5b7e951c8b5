// Runs the `airstrafe` program with arguments and collects its stdout and
// exit code (stderr is left to the test log).
#pragma once

#include "tests/common/ProgramRun.h"

#include <string>
#include <vector>

namespace testutil {

struct CommandResult {
    int exitCode = -1;
    std::string out;
};

inline CommandResult runAirstrafe(const std::vector<std::string>& args) {
    ProgramCall call;
    call.args = {AIRSTRAFE_PROGRAM};
    call.args.insert(call.args.end(), args.begin(), args.end());
    const ProgramOutput o = runProgram(call);
    return {o.exitCode, o.out};
}

}  // namespace testutil
