#include "WindowFixture.h"

#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/render/RunWindow.h"

#include <cstdlib>
#include <string>

// Without a display the client gives a clear reason and an exit code, and
// leaves the engine as it found it.
TEST(NoDisplay, RunWindowFailsCleanly) {
    const char* saved = std::getenv("DISPLAY");
    const std::string display = saved ? saved : "";
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    engine::Engine e;
    engine::log::Capture log;
    EXPECT_EQ(render::runWindow(e, {}), render::kExitNoWindow);
    EXPECT_TRUE(log.contains("no display")) << log.text();
    EXPECT_EQ(e.time().frameCount(), 0);
    if (!display.empty()) ::setenv("DISPLAY", display.c_str(), 1);
}
