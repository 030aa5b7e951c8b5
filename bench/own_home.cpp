// Every benchmark program runs in an empty home folder of its own, made
// before main and removed at exit: neither the benchmark nor a game it
// starts reads or writes the user's data folder (tests/common/HermeticHome.h).
#include "tests/common/HermeticHome.h"

namespace {
const testutil::HermeticHome home;
}  // namespace
