// Every menu page at the window sizes players use, reached by clicks at
// window pixels: no two controls a player can reach overlap, none takes
// another's centre, none lies off the screen.
#include "frontend/MenuPages.h"
#include "tests/common/PlayerPress.h"
#include "tests/frontend/MenuFixture.h"

#include <sstream>

namespace {

struct WindowSize {
    int width, height;
};
constexpr WindowSize kSizes[] = {{1280, 720}, {1920, 1080}, {2400, 1080}};

class MenuLayoutTest : public menutest::MenuTest {};

TEST_F(MenuLayoutTest, EveryPageAtEverySizeHasNoOverlappingControls) {
    for (const WindowSize size : kSizes) {
        for (const frontend::MenuPage& page : frontend::menuPages()) {
            SCOPED_TRACE(page.name + " at " + std::to_string(size.width) + "x" + std::to_string(size.height));
            engine::Engine& e = engine;
            menutest::clearModeFlags();  // a race page opened before would reopen itself
            start();
            playertest::PlayerPress player(e, size.width, size.height);
            for (const std::string& button : page.presses) {
                ASSERT_NE(player.clickOn("menuCanvas/" + button), nullptr) << "could not press " << button;
                e.runFrame(1.0 / 60.0);
            }
            e.runFrame(1.0 / 60.0);
            std::ostringstream faults;
            for (const std::string& f : player.layoutFaults()) faults << "\n  " << f;
            EXPECT_TRUE(faults.str().empty()) << faults.str();
        }
    }
}

}  // namespace
