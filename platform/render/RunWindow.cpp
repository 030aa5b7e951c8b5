#include "platform/render/RunWindow.h"

#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/render/DesktopClient.h"
#include "platform/render/RenderError.h"

#include <algorithm>
#include <chrono>

namespace render {

int runWindow(engine::Engine& engine, const WindowOptions& options) {
    if (!options.screenshotPath.empty() && options.afterFrames < 1 && options.afterSeconds <= 0.0) {
        engine::log::error("render: --after-frames must be 1 or more");
        return kExitScreenshotFailed;
    }
    try {
        DesktopClient client(engine, options.window);
        client.setFeedsGameInput(options.feedGameInput);
        client.setFieldOfView(options.fieldOfView);
        // A saved frame shows the screen as it is, not where the pointer rests.
        client.setHoverLight(options.screenshotPath.empty());
        client.setMouseSensitivity(options.mouseSensitivity);
        if (options.keyBindings) client.setKeyBindings(options.keyBindings);
        using Clock = std::chrono::steady_clock;
        const auto opened = Clock::now();
        auto last = opened;
        double dt = 0.0;  // the first frame starts the clocks, as a fresh scene would
        for (int frame = 1; !client.quitRequested(); ++frame) {
            const bool due = options.afterSeconds > 0.0
                                 ? std::chrono::duration<double>(Clock::now() - opened).count() >= options.afterSeconds
                                 : frame == options.afterFrames;
            const bool capture = !options.screenshotPath.empty() && due;
            if (capture) client.requestScreenshot(options.screenshotPath);
            client.runFrame(options.fixedFrameSeconds > 0.0 ? options.fixedFrameSeconds : dt);
            if (capture) return client.lastScreenshotOk() ? kExitOk : kExitScreenshotFailed;
            const auto now = Clock::now();
            dt = std::min(std::chrono::duration<double>(now - last).count(), kMaxFrameSeconds);
            last = now;
        }
        return kExitOk;
    } catch (const RenderError& e) {
        engine::log::error(std::string("render: ") + e.what());
        return kExitNoWindow;
    }
}

}  // namespace render
