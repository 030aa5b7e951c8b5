// The main of every GoogleTest program of the suite: each test runs in an
// empty home folder of its own (HomePerTest.h), and whatever runs outside a
// test (test listing, suite set-up) in one of the program's own.
#include "tests/common/HomePerTest.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    const testutil::HermeticHome programHome;
    ::testing::InitGoogleTest(&argc, argv);
    testutil::giveEachTestItsOwnHome();
    return RUN_ALL_TESTS();
}
