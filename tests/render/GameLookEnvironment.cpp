// The render tests draw the game's scenes: the game's look table is
// installed before the first test, as the window programs install it.
#include "app/RenderLook.h"

#include <gtest/gtest.h>

namespace {

class GameLookEnvironment : public ::testing::Environment {
public:
    void SetUp() override { app::installRenderLook(); }
};

[[maybe_unused]] ::testing::Environment* const kGameLook =
    ::testing::AddGlobalTestEnvironment(new GameLookEnvironment);

}  // namespace
