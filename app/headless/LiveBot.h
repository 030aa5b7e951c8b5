// The course bot playing along frames that someone else runs, such as the
// window's main loop: it acts at frame step 1 of a session with scripted
// input (ClientSession::setBeforeInput), where a headless run presses
// before its frame, and waits out the HUD hand-over the same way.
//
//     headless::LiveBot bot(session, std::move(*course));
//     render::runWindow(session.engine(), options);  // feedGameInput off
#pragma once

#include "app/headless/BotDriver.h"
#include "app/headless/TouchControls.h"

namespace app {
class ClientSession;
}

namespace headless {

class LiveBot {
public:
    LiveBot(app::ClientSession& session, bot::CoursePath course);
    ~LiveBot();
    LiveBot(const LiveBot&) = delete;
    LiveBot& operator=(const LiveBot&) = delete;

private:
    void beforeInput();

    app::ClientSession& session_;
    TouchControls touch_;
    BotDriver driver_;
    long long frame_ = 0;
    long long readyFrame_ = -1;
};

}  // namespace headless
