// The frame section of a replay file: each frame as a flag byte saying what
// changed since the frame before, then the parts that did (REPLAY.md).
#include "run/replay/Replay.h"

#include "run/replay/ReplayBytes.h"
#include "run/replay/ReplayCodec.h"

#include <stdexcept>

namespace run::replay {

namespace {

using bytes::Bad;
using bytes::Reader;
using bytes::Writer;
using bytes::readVec2;
using bytes::writeVec2;

// Per-frame flags: what follows the flag byte.
enum : std::uint8_t {
    kSeconds = 1 << 0,
    kTimeScale = 1 << 1,
    kTouches = 1 << 2,
    kAttitude = 1 << 3,
    kAxes = 1 << 4,
    kScreen = 1 << 5,
    kEvents = 1 << 6,
    kKeys = 1 << 7,
};

// Touch byte: phase in bits 0-2, bit 3 "same position as last seen",
// bit 4 "no movement".
constexpr std::uint8_t kSamePosition = 1 << 3;
constexpr std::uint8_t kNoDelta = 1 << 4;

// The least a stored touch, event and axis take: what a count is checked
// against before anything is sized to it.
constexpr std::size_t kMinTouchBytes = 2;
constexpr std::size_t kMinEventBytes = 2;
constexpr std::size_t kMinAxisBytes = 5;

using State = ReplayFrames::State;


bool seenAt(const std::map<int, engine::vec2>& seen, int id, engine::vec2 at) {
    auto it = seen.find(id);
    return it != seen.end() && it->second == at;
}

void writeTouches(Writer& w, const std::vector<input::Touch>& touches, State& s) {
    w.varint(touches.size());
    for (const input::Touch& t : touches) {
        const bool same = seenAt(s.finger, t.fingerId, t.position);
        const bool still = t.deltaPosition == engine::vec2(0.0f);
        w.signedVarint(t.fingerId);
        w.byte(static_cast<std::uint8_t>(static_cast<std::uint8_t>(t.phase) | (same ? kSamePosition : 0) |
                                         (still ? kNoDelta : 0)));
        if (!same) writeVec2(w, t.position);
        if (!still) writeVec2(w, t.deltaPosition);
        s.finger[t.fingerId] = t.position;
    }
}

void readTouches(Reader& r, std::vector<input::Touch>& touches, State& s) {
    touches.resize(r.count(kMaxTouches, "touches", kMinTouchBytes));
    for (input::Touch& t : touches) {
        t.fingerId = r.smallInt("finger id");
        const std::uint8_t b = r.byte();
        if ((b & 7) >= 5 || (b & ~0x1F)) throw Bad{"bad touch byte"};
        t.phase = static_cast<input::TouchPhase>(b & 7);
        if (b & kSamePosition) {
            auto it = s.finger.find(t.fingerId);
            if (it == s.finger.end()) throw Bad{"a touch repeats a position never given"};
            t.position = it->second;
        } else {
            t.position = readVec2(r);
        }
        t.deltaPosition = (b & kNoDelta) ? engine::vec2(0.0f) : readVec2(r);
        s.finger[t.fingerId] = t.position;
    }
}

void writeEvent(Writer& w, const ReplayEvent& e, State& s) {
    w.byte(static_cast<std::uint8_t>(e.kind));
    switch (e.kind) {
        case ReplayEvent::Kind::Pointer: {
            const int key = e.touchId * 4 + static_cast<int>(e.phase);
            const bool same = seenAt(s.pointer, key, e.point);
            w.signedVarint(e.touchId);
            w.byte(
                static_cast<std::uint8_t>(static_cast<std::uint8_t>(e.phase) | (same ? kSamePosition : 0)));
            if (!same) writeVec2(w, e.point);
            s.pointer[key] = e.point;
            break;
        }
        case ReplayEvent::Kind::Command:
            w.byte(static_cast<std::uint8_t>(e.command));
            w.signedVarint(e.arg);
            break;
        case ReplayEvent::Kind::Click:
            w.text(e.control);
            break;
        case ReplayEvent::Kind::Knock: w.byte(static_cast<std::uint8_t>(e.place)); break;
        case ReplayEvent::Kind::RaceClock: w.f32(e.clock); break;
    }
}

void readEvent(Reader& r, ReplayEvent& e, State& s) {
    e = ReplayEvent{};
    e.kind = r.enumValue<ReplayEvent::Kind>(5, "event kind");
    switch (e.kind) {
        case ReplayEvent::Kind::Pointer: {
            e.touchId = r.smallInt("touch id");
            const std::uint8_t b = r.byte();
            if ((b & 7) >= 4 || (b & ~0x0F)) throw Bad{"bad pointer byte"};
            e.phase = static_cast<ui::PointerPhase>(b & 7);
            const int key = e.touchId * 4 + static_cast<int>(e.phase);
            if (b & kSamePosition) {
                auto it = s.pointer.find(key);
                if (it == s.pointer.end()) throw Bad{"a widget touch repeats a point never given"};
                e.point = it->second;
            } else {
                e.point = readVec2(r);
            }
            s.pointer[key] = e.point;
            break;
        }
        case ReplayEvent::Kind::Command:
            e.command = r.enumValue<Command>(kCommandCount, "command");
            e.arg = r.smallInt("command argument");
            break;
        case ReplayEvent::Kind::Click:
            e.control = r.text("control name", kMaxText);
            break;
        case ReplayEvent::Kind::Knock: e.place = r.enumValue<EventPlace>(2, "event place"); break;
        case ReplayEvent::Kind::RaceClock: e.clock = r.f32(); break;
    }
}

bool sameTouches(const std::vector<input::Touch>& a, const std::vector<input::Touch>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].fingerId != b[i].fingerId || a[i].phase != b[i].phase || a[i].position != b[i].position ||
            a[i].deltaPosition != b[i].deltaPosition)
            return false;
    return true;
}

// What the touches of the next frame are when nothing new happens: a
// finger that ended is gone, the others stand still. Only frames that
// differ from this store their touches.
void age(std::vector<input::Touch>& touches) {
    std::erase_if(touches, [](const input::Touch& t) {
        return t.phase == input::TouchPhase::Ended || t.phase == input::TouchPhase::Canceled;
    });
    for (input::Touch& t : touches) {
        t.phase = input::TouchPhase::Stationary;
        t.deltaPosition = engine::vec2(0.0f);
    }
}

std::uint8_t keyBits(const input::InputFrame& f) {
    return static_cast<std::uint8_t>((f.backKeyDown ? 1 : 0) | (f.mouseButtonDown[0] ? 2 : 0) |
                                     (f.mouseButtonDown[1] ? 4 : 0) | (f.mouseButtonDown[2] ? 8 : 0));
}

void writeFrame(Writer& w, const ReplayFrame& f, State& s) {
    const input::InputFrame& in = f.input;
    const ReplayFrame& prev = s.last;
    std::vector<input::Touch> carried = prev.input.touches;
    age(carried);
    std::uint8_t flags = 0;
    if (f.seconds != prev.seconds) flags |= kSeconds;
    if (f.timeScale != prev.timeScale) flags |= kTimeScale;
    if (!sameTouches(in.touches, carried)) flags |= kTouches;
    if (in.attitude != prev.input.attitude) flags |= kAttitude;
    if (in.axes != prev.input.axes) flags |= kAxes;
    if (in.screenWidth != prev.input.screenWidth || in.screenHeight != prev.input.screenHeight)
        flags |= kScreen;
    if (!f.events.empty()) flags |= kEvents;
    if (keyBits(in)) flags |= kKeys;
    w.byte(flags);
    if (flags & kSeconds) w.f64(f.seconds);
    if (flags & kTimeScale) w.f64(f.timeScale);
    if (flags & kTouches) writeTouches(w, in.touches, s);
    if (flags & kAttitude) {
        w.f32(in.attitude.w);
        w.f32(in.attitude.x);
        w.f32(in.attitude.y);
        w.f32(in.attitude.z);
    }
    if (flags & kAxes) {
        w.varint(in.axes.size());
        for (const auto& [name, value] : in.axes) {
            w.text(name);
            w.f32(value);
        }
    }
    if (flags & kScreen) {
        w.varint(static_cast<std::uint64_t>(in.screenWidth));
        w.varint(static_cast<std::uint64_t>(in.screenHeight));
    }
    if (flags & kEvents) {
        w.varint(f.events.size());
        for (const ReplayEvent& e : f.events) writeEvent(w, e, s);
    }
    if (flags & kKeys) w.byte(keyBits(in));
    s.last.seconds = f.seconds;
    s.last.timeScale = f.timeScale;
    s.last.input = in;
}

// Turns s.last (frame index - 1) into frame `index` in place: what is not
// stored stays as it was, so a frame that changes nothing copies nothing.
void readFrame(Reader& r, State& s, std::size_t index) {
    ReplayFrame& f = s.last;
    f.events.clear();
    const std::uint8_t flags = r.byte();
    if (flags & kSeconds) {
        f.seconds = r.f64();
        if (f.seconds < 0.0 || f.seconds > 1.0)
            throw Bad{"frame " + std::to_string(index) + ": frame time out of range"};
    }
    if (flags & kTimeScale) f.timeScale = r.f64();
    if (flags & kTouches)
        readTouches(r, f.input.touches, s);
    else
        age(f.input.touches);
    if (flags & kAttitude) {
        const float w = r.f32(), x = r.f32(), y = r.f32();
        f.input.attitude = engine::quat(w, x, y, r.f32());
    }
    if (flags & kAxes) {
        f.input.axes.clear();
        const std::size_t n = r.count(8, "axes", kMinAxisBytes);
        for (std::size_t k = 0; k < n; ++k) {
            std::string name = r.text("axis name", kMaxText);
            f.input.axes[std::move(name)] = r.f32();
        }
    }
    if (flags & kScreen) {
        f.input.screenWidth = static_cast<int>(r.count(1 << 16, "screen width", 0));
        f.input.screenHeight = static_cast<int>(r.count(1 << 16, "screen height", 0));
    }
    if (flags & kEvents) {
        f.events.resize(r.count(kMaxEventsPerFrame, "events", kMinEventBytes));
        for (ReplayEvent& e : f.events) readEvent(r, e, s);
    }
    const std::uint8_t keys = (flags & kKeys) ? r.byte() : 0;
    f.input.backKeyDown = keys & 1;
    for (int b = 0; b < 3; ++b) f.input.mouseButtonDown[b] = keys & (2 << b);
}

std::size_t heldBy(const std::map<int, engine::vec2>& m) {
    constexpr std::size_t kNode = 48;  // a map node of an int and a vec2, with its links
    return m.size() * kNode;
}

std::size_t heldBy(const ReplayFrame& f) {
    constexpr std::size_t kAxisNode = 80;  // a map node of a string and a float, with its links
    std::size_t n =
        f.input.touches.capacity() * sizeof(input::Touch) + f.events.capacity() * sizeof(ReplayEvent);
    for (const auto& [name, value] : f.input.axes)
        n += kAxisNode + (name.capacity() > 15 ? name.capacity() + 1 : 0);
    for (const ReplayEvent& e : f.events) n += e.control.capacity() > 15 ? e.control.capacity() + 1 : 0;
    return n;
}

}  // namespace

ReplayFrames::ReplayFrames(const std::vector<ReplayFrame>& frames) {
    for (const ReplayFrame& f : frames) push_back(f);
}

void ReplayFrames::push_back(const ReplayFrame& frame) {
    lastEditable_ = true;
    lastStart_ = bytes_.size();
    beforeLast_ = writer_;
    lastEvents_ = frame.events;
    Writer w;
    writeFrame(w, frame, writer_);
    bytes_ += w.bytes();
    ++count_;
}

void ReplayFrames::addToLast(const ReplayEvent& event) {
    if (count_ == 0) return;
    if (!lastEditable_) {
        edit([&](std::vector<ReplayFrame>& all) { all.back().events.push_back(event); });
        return;
    }
    ReplayFrame last;
    last.seconds = writer_.last.seconds;
    last.timeScale = writer_.last.timeScale;
    last.input = writer_.last.input;
    last.events = std::move(lastEvents_);
    last.events.push_back(event);
    bytes_.resize(lastStart_);
    writer_ = beforeLast_;
    --count_;
    push_back(last);
}

const ReplayFrame& ReplayFrames::Cursor::next() {
    Reader r(std::string_view(frames_->bytes_).substr(pos_));
    readFrame(r, state_, index_);
    pos_ += r.position();
    ++index_;
    return state_.last;
}

std::vector<ReplayFrame> ReplayFrames::toVector() const {
    std::vector<ReplayFrame> out;
    out.reserve(count_);
    for (Cursor c(*this); !c.done();) out.push_back(c.next());
    return out;
}

ReplayFrame ReplayFrames::at(std::size_t index) const {
    if (index >= count_)
        throw std::out_of_range("replay frame " + std::to_string(index) + " of " + std::to_string(count_));
    Cursor c(*this);
    while (c.index() < index) c.next();
    return c.next();
}

std::size_t ReplayFrames::heldBytes() const {
    return sizeof *this + bytes_.capacity() + heldBy(writer_.last) + heldBy(writer_.finger) +
           heldBy(writer_.pointer);
}

ReplayFrames ReplayFrames::read(std::string_view in, std::size_t count, std::size_t& used) {
    ReplayFrames frames;
    Reader r(in);
    for (std::size_t i = 0; i < count; ++i) readFrame(r, frames.writer_, i);
    frames.writer_.last.events.clear();
    used = r.position();
    frames.bytes_.assign(in.substr(0, used));
    frames.count_ = count;
    return frames;
}

}  // namespace run::replay
