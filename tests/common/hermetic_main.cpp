// The main of every GoogleTest program of the suite: the tests run in a
// home folder of their own (see HermeticHome.h). CTest runs one test per
// process, so each test starts from an empty folder.
#include "tests/common/HermeticHome.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    testutil::HermeticHome home;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
