// Gives each test of a GoogleTest program an empty home folder of its own
// (HermeticHome.h), made as the test starts, before its fixture, and
// removed as it ends: tests of one process never see each other's files,
// however they are run. Call after InitGoogleTest.
#pragma once

#include "tests/common/HermeticHome.h"

#include <gtest/gtest.h>

#include <optional>

namespace testutil {

class HomePerTest : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { home_.emplace(); }
    void OnTestEnd(const ::testing::TestInfo&) override { home_.reset(); }

    std::optional<HermeticHome> home_;
};

inline void giveEachTestItsOwnHome() {
    ::testing::UnitTest::GetInstance()->listeners().Append(new HomePerTest);
}

}  // namespace testutil
