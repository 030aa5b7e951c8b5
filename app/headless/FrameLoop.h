// The frames of one headless run in an open ClientSession whose map is
// asked for: fixed frame time, the bot or the script pressing inside each
// frame just before its input is read, the finish and the deaths counted,
// progress lines and, at the end, how fast the frames ran. Solo it stops at
// the finish or when the time budget is spent; an online observer, when
// given, joins each frame and may stop it sooner.
#pragma once

#include "app/headless/HeadlessRunner.h"

#include <optional>

namespace bot {
class CoursePath;
}

namespace headless {

class OnlineObserver;
class TouchControls;

// What the frames did, for the summary.
struct FrameTally {
    long long frames = 0;         // frames counted (simulated seconds = frames × frame time)
    int deaths = 0;
    float finishClock = 0.0f;     // the run clock at the finish the summary reports
    std::optional<int> minTime;   // the finishing player's minimum time
    bool finishedOnline = false;  // online: a running clock has finished
    int restarts = 0;             // the bot's restarts from the start
};

// `course`: the bot plays (nullptr: the options' script does). `online`:
// the options' online role is observed (nullptr: solo).
FrameTally runFrames(app::ClientSession& session, const HeadlessOptions& o, TouchControls& touch,
                     const bot::CoursePath* course, OnlineObserver* online);

}  // namespace headless
