// The replay file: what is written reads back the same, and a damaged file
// is refused with one line, whatever was cut or changed.
#include "platform/engine/Time.h"
#include "run/replay/ReplayCodec.h"

#include <gtest/gtest.h>

#include <malloc.h>
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>

// Every allocation of this test program is counted, so a test can read the
// most heap a call held at once (its peak), not only what it kept.
namespace {
std::atomic<std::size_t> liveHeap{0};
std::atomic<std::size_t> peakHeap{0};
}  // namespace

void* operator new(std::size_t n) {
    void* p = std::malloc(n ? n : 1);
    if (!p) throw std::bad_alloc();
    const std::size_t live = liveHeap += malloc_usable_size(p);
    std::size_t peak = peakHeap;
    while (live > peak && !peakHeap.compare_exchange_weak(peak, live)) {
    }
    return p;
}
void operator delete(void* p) noexcept {
    if (!p) return;
    liveHeap -= malloc_usable_size(p);
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    operator delete(p);
}

using namespace run::replay;

namespace {

// A small replay that uses every part of the format: changing frame times,
// fingers that begin, move and end, widget touches, commands, a click,
// axes, attitude, screen size, keys, splits and a track.
Replay sample() {
    Replay r;
    r.map = "bhop_first";
    r.mode = "speedrun";
    r.mapChecksum = std::string(64, 'a');
    r.settings.sensitivity = 4.5f;
    r.settings.useJoystick = true;
    r.settings.useButtons = false;
    // Forty frames, with each feature switched on and off at fixed indexes, so the codec meets
    // values that start, repeat, change and go back to their defaults.
    for (int i = 0; i < 40; ++i) {
        ReplayFrame f;
        // The first twenty frames share one time; after that each differs slightly, from 0.0125 at
        // frame 20 to 0.01269 at frame 39, so both repeated and changing times are written.
        f.seconds = i < 20 ? 1.0 / 60.0 : 0.0123 + i * 1e-5;
        f.timeScale = i < 3 ? engine::kPausedTimeScale : 1.0;
        // Finger 7 begins at frame 5, moves through frames 6 to 13 and ends at 14, its y rising by
        // one each frame to match the delta of {0, 1}.
        if (i >= 5 && i < 15) {
            input::Touch t{7, i == 5 ? input::TouchPhase::Began : input::TouchPhase::Moved, {960.0f, 500.0f + i}, {0, 1}};
            if (i == 14) t.phase = input::TouchPhase::Ended;
            f.input.touches.push_back(t);
        }
        // Finger 1 overlaps finger 7, so frames 8 to 11 carry two touches. It has no Ended touch:
        // it is simply gone at frame 12, where its Up event is recorded.
        if (i >= 8 && i < 12) f.input.touches.push_back({1, i == 8 ? input::TouchPhase::Began : input::TouchPhase::Stationary, {200, 200}, {0, 0}});
        // Two events in one frame, a pointer event and a command, so their order within the frame
        // has to survive as well.
        if (i == 8) {
            ReplayEvent down;
            down.touchId = 1;
            down.point = {200.0f, 880.0f};
            f.events.push_back(down);
            ReplayEvent jump;
            jump.kind = ReplayEvent::Kind::Command;
            jump.command = Command::LastTouch;
            jump.arg = 2;
            f.events.push_back(jump);
        }
        if (i == 12) {
            ReplayEvent up;
            up.touchId = 1;
            up.phase = ui::PointerPhase::Up;
            f.events.push_back(up);
            ReplayEvent click;
            click.kind = ReplayEvent::Kind::Click;
            click.control = "respButton";
            f.events.push_back(click);
        }
        // The axis cycles through 0, -0.25, -0.5 and -0.75, so it differs from the frame before in
        // each frame after 20. Frames before 20 have no such entry in the map at all.
        if (i >= 20) f.input.axes["Horizontal"] = -0.25f * static_cast<float>(i % 4);
        // Attitude here and the screen width one frame later are set for a single frame, so each
        // must be written twice: once for the change and once for the return to the default.
        if (i == 30) f.input.attitude = engine::quat(0.9f, 0.1f, 0.2f, 0.3f);
        if (i == 31) f.input.screenWidth = 1280;
        f.input.backKeyDown = i == 33;
        f.input.mouseButtonDown[0] = i == 0;
        r.frames.push_back(f);
    }
    r.result.finished = true;
    r.result.time = 12.345f;
    r.result.valid = true;
    r.result.splits = {{1, 4.25f}, {3, 9.5f}};
    r.result.track = {{0.0f, {0.0f, 1.08f, 0.0f}, 0.0f}, {0.1f, {0.25f, 1.5f, -3.75f}, -45.5f}};
    return r;
}

void expectSameFrames(const Replay& a, const Replay& b) {
    ASSERT_EQ(a.frames.size(), b.frames.size());
    const std::vector<ReplayFrame> as = a.frames.toVector(), bs = b.frames.toVector();
    for (std::size_t i = 0; i < as.size(); ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        const ReplayFrame& x = as[i];
        const ReplayFrame& y = bs[i];
        EXPECT_EQ(x.seconds, y.seconds);
        EXPECT_EQ(x.timeScale, y.timeScale);
        ASSERT_EQ(x.input.touches.size(), y.input.touches.size());
        for (std::size_t k = 0; k < x.input.touches.size(); ++k) {
            EXPECT_EQ(x.input.touches[k].fingerId, y.input.touches[k].fingerId);
            EXPECT_EQ(x.input.touches[k].phase, y.input.touches[k].phase);
            EXPECT_EQ(x.input.touches[k].position, y.input.touches[k].position);
            EXPECT_EQ(x.input.touches[k].deltaPosition, y.input.touches[k].deltaPosition);
        }
        EXPECT_EQ(x.input.axes, y.input.axes);
        EXPECT_EQ(x.input.attitude, y.input.attitude);
        EXPECT_EQ(x.input.screenWidth, y.input.screenWidth);
        EXPECT_EQ(x.input.backKeyDown, y.input.backKeyDown);
        EXPECT_EQ(x.input.mouseButtonDown[0], y.input.mouseButtonDown[0]);
        EXPECT_EQ(x.events, y.events);
    }
}

}  // namespace

TEST(ReplayCodec, WhatIsWrittenReadsBackTheSame) {
    const Replay r = sample();
    auto read = decodeReplay(encodeReplay(r));
    // The streamed message is evaluated only when the assertion fails, so std::get<ReplayError>
    // does not throw on a good read.
    ASSERT_TRUE(std::holds_alternative<Replay>(read)) << std::get<ReplayError>(read).message;
    const Replay& back = std::get<Replay>(read);
    EXPECT_EQ(back.map, r.map);
    EXPECT_EQ(back.mode, r.mode);
    EXPECT_EQ(back.mapChecksum, r.mapChecksum);
    EXPECT_EQ(back.movementVersion, kMovementVersion);
    EXPECT_EQ(back.settings, r.settings);
    expectSameFrames(r, back);
    EXPECT_TRUE(back.result.finished);
    EXPECT_EQ(back.result.time, r.result.time);
    EXPECT_EQ(back.result.splits, r.result.splits);
    ASSERT_EQ(back.result.track.size(), 2u);
    EXPECT_FLOAT_EQ(back.result.track[1].position.z, -3.75f);
    EXPECT_FLOAT_EQ(back.result.track[1].yaw, -45.5f);
}

TEST(ReplayCodec, AnUnchangedFrameCostsOneByte) {
    Replay r = sample();
    const std::size_t before = encodeReplay(r).size();
    ReplayFrame same = r.frames.back();
    same.events.clear();
    same.input.backKeyDown = false;
    same.input.mouseButtonDown[0] = false;
    r.frames.push_back(same);
    EXPECT_EQ(encodeReplay(r).size(), before + 1);
}

// The recorder hears of a knock or the race clock once the frame's input is
// taken: the event joins the frame pushed last, which is written again as it
// would have been with it, and the frames after it follow on as usual.
TEST(ReplayCodec, AnEventAddedToTheLastFrameIsReadBackInIt) {
    Replay r = sample();
    ReplayFrame plain = r.frames.back();
    plain.events.clear();
    r.frames.push_back(plain);
    ReplayEvent clock;
    clock.kind = ReplayEvent::Kind::RaceClock;
    clock.clock = 12.5f;
    ReplayEvent knock;
    knock.kind = ReplayEvent::Kind::Knock;
    knock.place = EventPlace::AfterInput;
    r.frames.addToLast(clock);
    r.frames.addToLast(knock);
    r.frames.push_back(plain);

    Replay expected = sample();
    ReplayFrame withEvents = plain;
    withEvents.events = {clock, knock};
    expected.frames.push_back(withEvents);
    expected.frames.push_back(plain);
    EXPECT_EQ(r.frames.encoded(), expected.frames.encoded());
    auto read = decodeReplay(encodeReplay(r));
    ASSERT_TRUE(std::holds_alternative<Replay>(read)) << std::get<ReplayError>(read).message;
    expectSameFrames(expected, std::get<Replay>(read));
}

TEST(ReplayCodec, DamagedFilesAreRefusedWithOneLine) {
    const std::string good = encodeReplay(sample());
    std::string flipped = good;
    // XOR with 0x40 always changes the byte. What the middle byte encodes depends on the format,
    // so the table asks for no particular message in this case.
    flipped[good.size() / 2] = static_cast<char>(flipped[good.size() / 2] ^ 0x40);
    std::string badVersion = good;
    // Only the byte at offset 4 changes, and the refusal has to mention the format rather than
    // some general damage.
    badVersion[4] = 9;
    // The says field is a substring the error must contain. An empty one is found in every
    // message, so those cases check only that the file is refused, and in a single line.
    const struct {
        const char* name;
        std::string bytes;
        const char* says;
    } cases[] = {
        {"empty", "", "not a replay"},
        {"text", "hello, this is not a replay at all", "not a replay"},
        {"cut after the header", good.substr(0, 30), "truncated"},
        {"cut before the checksum", good.substr(0, good.size() - 2), ""},
        {"one byte flipped", flipped, ""},
        {"format from the future", badVersion, "format"},
        {"bytes after the end", good + "x", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto read = decodeReplay(c.bytes);
        ASSERT_TRUE(std::holds_alternative<ReplayError>(read));
        const std::string& message = std::get<ReplayError>(read).message;
        EXPECT_NE(message.find(c.says), std::string::npos) << message;
        EXPECT_EQ(message.find('\n'), std::string::npos);
    }
    // Every cut of a good file is refused, never read as something else.
    for (std::size_t n = 0; n < good.size(); ++n)
        ASSERT_TRUE(std::holds_alternative<ReplayError>(decodeReplay(good.substr(0, n)))) << "cut at " << n;
}

namespace {

// The most heap `call` held at once above what was held before it.
template <class Call>
std::size_t peakHeapOf(Call call) {
    const std::size_t before = liveHeap;
    peakHeap = before;
    call();
    return peakHeap - before;
}

// The bomb a hostile report carried: a first frame with 20 resting touches
// and 8 axes of 256-byte names, then one-byte frames that change nothing.
Replay bomb(std::size_t frames) {
    Replay r = sample();
    r.frames.clear();
    ReplayFrame f;
    f.seconds = 1.0 / 60.0;
    for (int k = 0; k < 20; ++k)
        f.input.touches.push_back({k, input::TouchPhase::Stationary, {10.0f * k, 20.0f}, {0, 0}});
    for (int k = 0; k < 8; ++k) f.input.axes[std::string(255, 'a') + static_cast<char>('0' + k)] = 0.5f;
    for (std::size_t i = 0; i < frames; ++i) r.frames.push_back(f);
    return r;
}

}  // namespace

TEST(ReplayCodec, AReadReplayHoldsMemoryInProportionToItsBytes) {
    const std::string bytes = encodeReplay(bomb(100000));
    ASSERT_LT(bytes.size(), 100000u + 4096u) << "a frame that changes nothing is one byte";
    std::variant<Replay, ReplayError> read;
    const std::size_t peak = peakHeapOf([&] { read = decodeReplay(bytes); });
    ASSERT_TRUE(std::holds_alternative<Replay>(read)) << std::get<ReplayError>(read).message;
    const Replay& replay = std::get<Replay>(read);
    EXPECT_EQ(replay.frames.size(), 100000u);
    // Copied frame by frame, the bomb took 3.4 kB a frame; held as its bytes, about one.
    EXPECT_LT(replay.frames.heldBytes(), 2 * bytes.size() + 16 * 1024);
    EXPECT_LT(peak, 2 * bytes.size() + 64 * 1024) << "the most heap the read held at once";
    // Played in order, each frame is the whole input again.
    auto frames = replay.frames.cursor();
    for (int i = 0; i < 3; ++i) {
        const ReplayFrame& f = frames.next();
        EXPECT_EQ(f.input.touches.size(), 20u);
        EXPECT_EQ(f.input.axes.size(), 8u);
    }
}

TEST(ReplayCodec, CountsThatCannotFitInTheFileAreRefusedBeforeAnythingIsSized) {
    // A track of kMaxFrames points claimed by a few bytes: sized to it, it
    // took 69 MB before the read found the file short.
    Replay r = sample();
    r.result.track.clear();
    std::string bytes = encodeReplay(r);
    const std::size_t trackCount = bytes.size() - 4 - 1;  // the track's count, a zero, before the CRC
    ASSERT_EQ(bytes[trackCount], 0);
    bytes.erase(trackCount, 1);
    bytes.insert(trackCount, "\x80\xf8\xd2\x01");  // 3,456,000 points, none there
    std::variant<Replay, ReplayError> read;
    const std::size_t peak = peakHeapOf([&] { read = decodeReplay(bytes); });
    ASSERT_TRUE(std::holds_alternative<ReplayError>(read));
    EXPECT_NE(std::get<ReplayError>(read).message.find("truncated"), std::string::npos);
    EXPECT_LT(peak, 64u * 1024u);
}
