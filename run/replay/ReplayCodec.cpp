#include "run/replay/ReplayCodec.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

namespace run::replay {

namespace {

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

std::uint32_t crc32(std::string_view data) {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    std::uint32_t c = 0xFFFFFFFFu;
    for (unsigned char b : data) c = table[(c ^ b) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

class Writer {
public:
    void byte(std::uint8_t v) { out_.push_back(static_cast<char>(v)); }
    void varint(std::uint64_t v) {
        while (v >= 0x80) {
            byte(static_cast<std::uint8_t>(v | 0x80));
            v >>= 7;
        }
        byte(static_cast<std::uint8_t>(v));
    }
    void signedVarint(std::int64_t v) { varint((static_cast<std::uint64_t>(v) << 1) ^ static_cast<std::uint64_t>(v >> 63)); }
    void u32(std::uint32_t v) {
        for (int i = 0; i < 4; ++i) byte(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    void u64(std::uint64_t v) {
        for (int i = 0; i < 8; ++i) byte(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    void f32(float v) { u32(std::bit_cast<std::uint32_t>(v)); }
    void f64(double v) { u64(std::bit_cast<std::uint64_t>(v)); }
    void text(const std::string& s) {
        varint(s.size());
        out_ += s;
    }
    std::string& bytes() { return out_; }

private:
    std::string out_;
};

struct Truncated {};
struct Bad {
    std::string what;
};

class Reader {
public:
    explicit Reader(std::string_view in) : in_(in) {}
    std::uint8_t byte() {
        if (pos_ >= in_.size()) throw Truncated{};
        return static_cast<std::uint8_t>(in_[pos_++]);
    }
    std::uint64_t varint() {
        std::uint64_t v = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            const std::uint8_t b = byte();
            v |= static_cast<std::uint64_t>(b & 0x7F) << shift;
            if (!(b & 0x80)) return v;
        }
        throw Bad{"a number runs past 64 bits"};
    }
    std::int64_t signedVarint() {
        const std::uint64_t v = varint();
        return static_cast<std::int64_t>(v >> 1) ^ -static_cast<std::int64_t>(v & 1);
    }
    std::uint32_t u32() {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(byte()) << (8 * i);
        return v;
    }
    std::uint64_t u64() {
        std::uint64_t v = 0;
        for (int i = 0; i < 8; ++i) v |= static_cast<std::uint64_t>(byte()) << (8 * i);
        return v;
    }
    float f32() {
        const float v = std::bit_cast<float>(u32());
        if (!std::isfinite(v)) throw Bad{"a number is not finite"};
        return v;
    }
    double f64() {
        const double v = std::bit_cast<double>(u64());
        if (!std::isfinite(v)) throw Bad{"a number is not finite"};
        return v;
    }
    std::size_t count(std::size_t limit, const char* what) {
        const std::uint64_t n = varint();
        if (n > limit) throw Bad{std::string("too many ") + what + " (" + std::to_string(n) + ")"};
        return static_cast<std::size_t>(n);
    }
    std::string text(const char* what) {
        const std::size_t n = count(kMaxText, what);
        if (in_.size() - pos_ < n) throw Truncated{};
        std::string s(in_.substr(pos_, n));
        pos_ += n;
        return s;
    }
    std::string blob(std::size_t n) {
        if (in_.size() - pos_ < n) throw Truncated{};
        std::string s(in_.substr(pos_, n));
        pos_ += n;
        return s;
    }
    int smallInt(const char* what) {
        const std::int64_t v = signedVarint();
        if (v < -1000000 || v > 1000000) throw Bad{std::string(what) + " out of range"};
        return static_cast<int>(v);
    }
    template <class E>
    E enumValue(int count, const char* what) {
        const std::uint8_t v = byte();
        if (v >= count) throw Bad{std::string("unknown ") + what + " " + std::to_string(v)};
        return static_cast<E>(v);
    }
    bool atEnd() const { return pos_ == in_.size(); }

private:
    std::string_view in_;
    std::size_t pos_ = 0;
};

void writeVec2(Writer& w, engine::vec2 v) {
    w.f32(v.x);
    w.f32(v.y);
}
engine::vec2 readVec2(Reader& r) {
    const float x = r.f32();
    return {x, r.f32()};
}

// Where each finger and each widget touch was last seen: a position that
// repeats is one bit, not eight bytes.
struct LastSeen {
    std::map<int, engine::vec2> finger;
    std::map<int, engine::vec2> pointer;  // by touch id and phase (a release is made at no point)
};

// Touch byte: phase in bits 0-2, bit 3 "same position as last seen",
// bit 4 "no movement".
constexpr std::uint8_t kSamePosition = 1 << 3;
constexpr std::uint8_t kNoDelta = 1 << 4;

bool seenAt(const std::map<int, engine::vec2>& seen, int id, engine::vec2 at) {
    auto it = seen.find(id);
    return it != seen.end() && it->second == at;
}

void writeTouches(Writer& w, const std::vector<input::Touch>& touches, LastSeen& seen) {
    w.varint(touches.size());
    for (const input::Touch& t : touches) {
        const bool same = seenAt(seen.finger, t.fingerId, t.position);
        const bool still = t.deltaPosition == engine::vec2(0.0f);
        w.signedVarint(t.fingerId);
        w.byte(static_cast<std::uint8_t>(static_cast<std::uint8_t>(t.phase) | (same ? kSamePosition : 0) |
                                         (still ? kNoDelta : 0)));
        if (!same) writeVec2(w, t.position);
        if (!still) writeVec2(w, t.deltaPosition);
        seen.finger[t.fingerId] = t.position;
    }
}

void readTouches(Reader& r, std::vector<input::Touch>& touches, LastSeen& seen) {
    touches.resize(r.count(kMaxTouches, "touches"));
    for (input::Touch& t : touches) {
        t.fingerId = r.smallInt("finger id");
        const std::uint8_t b = r.byte();
        if ((b & 7) >= 5 || (b & ~0x1F)) throw Bad{"bad touch byte"};
        t.phase = static_cast<input::TouchPhase>(b & 7);
        if (b & kSamePosition) {
            auto it = seen.finger.find(t.fingerId);
            if (it == seen.finger.end()) throw Bad{"a touch repeats a position never given"};
            t.position = it->second;
        } else {
            t.position = readVec2(r);
        }
        t.deltaPosition = (b & kNoDelta) ? engine::vec2(0.0f) : readVec2(r);
        seen.finger[t.fingerId] = t.position;
    }
}

void writeEvent(Writer& w, const ReplayEvent& e, LastSeen& seen) {
    w.byte(static_cast<std::uint8_t>(e.kind));
    switch (e.kind) {
        case ReplayEvent::Kind::Pointer: {
            const int key = e.touchId * 4 + static_cast<int>(e.phase);
            const bool same = seenAt(seen.pointer, key, e.point);
            w.signedVarint(e.touchId);
            w.byte(static_cast<std::uint8_t>(static_cast<std::uint8_t>(e.phase) | (same ? kSamePosition : 0)));
            if (!same) writeVec2(w, e.point);
            seen.pointer[key] = e.point;
            break;
        }
        case ReplayEvent::Kind::Command:
            w.byte(static_cast<std::uint8_t>(e.command));
            w.signedVarint(e.arg);
            break;
        case ReplayEvent::Kind::Click: w.text(e.control); break;
        case ReplayEvent::Kind::Knock: w.byte(static_cast<std::uint8_t>(e.place)); break;
        case ReplayEvent::Kind::RaceClock: w.f32(e.clock); break;
    }
}

ReplayEvent readEvent(Reader& r, LastSeen& seen) {
    ReplayEvent e;
    e.kind = r.enumValue<ReplayEvent::Kind>(5, "event kind");
    switch (e.kind) {
        case ReplayEvent::Kind::Pointer: {
            e.touchId = r.smallInt("touch id");
            const std::uint8_t b = r.byte();
            if ((b & 7) >= 4 || (b & ~0x0F)) throw Bad{"bad pointer byte"};
            e.phase = static_cast<ui::PointerPhase>(b & 7);
            const int key = e.touchId * 4 + static_cast<int>(e.phase);
            if (b & kSamePosition) {
                auto it = seen.pointer.find(key);
                if (it == seen.pointer.end()) throw Bad{"a widget touch repeats a point never given"};
                e.point = it->second;
            } else {
                e.point = readVec2(r);
            }
            seen.pointer[key] = e.point;
            break;
        }
        case ReplayEvent::Kind::Command:
            e.command = r.enumValue<Command>(kCommandCount, "command");
            e.arg = r.smallInt("command argument");
            break;
        case ReplayEvent::Kind::Click: e.control = r.text("control name"); break;
        case ReplayEvent::Kind::Knock: e.place = r.enumValue<EventPlace>(2, "event place"); break;
        case ReplayEvent::Kind::RaceClock: e.clock = r.f32(); break;
    }
    return e;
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
std::vector<input::Touch> aged(std::vector<input::Touch> touches) {
    std::erase_if(touches, [](const input::Touch& t) {
        return t.phase == input::TouchPhase::Ended || t.phase == input::TouchPhase::Canceled;
    });
    for (input::Touch& t : touches) {
        t.phase = input::TouchPhase::Stationary;
        t.deltaPosition = engine::vec2(0.0f);
    }
    return touches;
}

std::uint8_t keyBits(const input::InputFrame& f) {
    return static_cast<std::uint8_t>((f.backKeyDown ? 1 : 0) | (f.mouseButtonDown[0] ? 2 : 0) |
                                     (f.mouseButtonDown[1] ? 4 : 0) | (f.mouseButtonDown[2] ? 8 : 0));
}

std::uint8_t settingBits(const MovementSettings& s) {
    return static_cast<std::uint8_t>((s.useSwipe ? 1 : 0) | (s.useGyro ? 2 : 0) | (s.useButtons ? 4 : 0) |
                                     (s.useJoystick ? 8 : 0) | (s.autoRestart ? 16 : 0));
}

void writeStart(Writer& w, const AttemptStart& s, const std::vector<Replay>& earlierSegment) {
    w.byte(static_cast<std::uint8_t>((s.fromScene ? 1 : 0) | (s.started ? 2 : 0) | (s.leftBtn ? 4 : 0) |
                                     (s.rightBtn ? 8 : 0) | (s.isJumping ? 16 : 0)));
    if (s.fromScene) return;
    w.f32(s.cameraPitch);
    for (float v : {s.gyroCalibration.w, s.gyroCalibration.x, s.gyroCalibration.y, s.gyroCalibration.z}) w.f32(v);
    w.signedVarint(s.touches);
    w.signedVarint(s.lastTouchId);
    w.varint(s.heldPointers.size());
    for (const AttemptStart::HeldPointer& p : s.heldPointers) {
        w.signedVarint(p.touchId);
        writeVec2(w, p.point);
    }
    w.signedVarint(s.resumedCheckpoint);
    if (s.resumedCheckpoint <= 0) return;
    w.f32(s.resumedClock);
    const std::string earlier = earlierSegment.empty() ? std::string() : encodeReplay(earlierSegment.front());
    w.varint(earlier.size());
    w.bytes() += earlier;
}

thread_local int nestedDepth = 0;  // segments being read inside each other
constexpr int kMaxSegments = 16;
constexpr std::size_t kMaxSegmentBytes = 64u << 20;

void readStart(Reader& r, AttemptStart& s, std::vector<Replay>& earlier) {
    const std::uint8_t bits = r.byte();
    if (bits & ~0x1F) throw Bad{"bad start byte"};
    s.fromScene = bits & 1;
    s.started = bits & 2;
    s.leftBtn = bits & 4;
    s.rightBtn = bits & 8;
    s.isJumping = bits & 16;
    if (s.fromScene) {
        if (bits != 1) throw Bad{"a start from the scene holds nothing more"};
        return;
    }
    s.cameraPitch = r.f32();
    const float w = r.f32(), x = r.f32(), y = r.f32();
    s.gyroCalibration = engine::quat(w, x, y, r.f32());
    s.touches = r.smallInt("touches held");
    s.lastTouchId = r.smallInt("last touch");
    if (s.touches < 0 || s.touches > static_cast<int>(kMaxTouches) || s.lastTouchId < 0 || s.lastTouchId > 2)
        throw Bad{"touches held out of range"};
    s.heldPointers.resize(r.count(kMaxTouches, "held widget touches"));
    for (AttemptStart::HeldPointer& p : s.heldPointers) {
        p.touchId = r.smallInt("touch id");
        p.point = readVec2(r);
    }
    s.resumedCheckpoint = r.smallInt("resumed checkpoint");
    if (s.resumedCheckpoint < 0) throw Bad{"resumed checkpoint out of range"};
    if (s.resumedCheckpoint == 0) return;
    s.resumedClock = r.f32();
    // The earlier segment: a whole replay file of its own, a few deep at most.
    if (++nestedDepth > kMaxSegments) throw Bad{"too many segments"};
    struct Leave {
        ~Leave() { --nestedDepth; }
    } leave;
    const std::string bytes = r.blob(r.count(kMaxSegmentBytes, "earlier segment bytes"));
    auto read = decodeReplay(bytes);
    if (auto* err = std::get_if<ReplayError>(&read)) throw Bad{"earlier segment: " + err->message};
    earlier.push_back(std::move(std::get<Replay>(read)));
}

Replay readBody(Reader& r) {
    for (char c : kReplayMagic)
        if (r.byte() != static_cast<std::uint8_t>(c)) throw Bad{"not a replay file (bad magic)"};
    const std::uint8_t format = r.byte();
    if (format != kReplayFormat && format != kSceneOnlyFormat)
        throw Bad{"replay format " + std::to_string(format) + " is not " + std::to_string(kReplayFormat)};
    Replay rp;
    rp.map = r.text("map name");
    rp.mode = r.text("mode");
    rp.mapChecksum = r.text("map checksum");
    rp.movementVersion = r.smallInt("movement version");
    rp.settings.sensitivity = r.f32();
    rp.settings.cameraTilt = r.f32();
    const std::uint8_t bits = r.byte();
    rp.settings.useSwipe = bits & 1;
    rp.settings.useGyro = bits & 2;
    rp.settings.useButtons = bits & 4;
    rp.settings.useJoystick = bits & 8;
    rp.settings.autoRestart = bits & 16;
    if (format != kSceneOnlyFormat) readStart(r, rp.start, rp.earlier);

    const std::size_t frames = r.count(kMaxFrames, "frames");
    rp.frames.reserve(frames);
    ReplayFrame prev;
    LastSeen seen;
    for (std::size_t i = 0; i < frames; ++i) {
        ReplayFrame f;
        f.seconds = prev.seconds;
        f.timeScale = prev.timeScale;
        f.input = prev.input;
        f.input.touches = aged(prev.input.touches);
        const std::uint8_t flags = r.byte();
        if (flags & kSeconds) {
            f.seconds = r.f64();
            if (f.seconds < 0.0 || f.seconds > 1.0) throw Bad{"frame " + std::to_string(i) + ": frame time out of range"};
        }
        if (flags & kTimeScale) f.timeScale = r.f64();
        if (flags & kTouches) readTouches(r, f.input.touches, seen);
        if (flags & kAttitude) {
            const float w = r.f32(), x = r.f32(), y = r.f32();
            f.input.attitude = engine::quat(w, x, y, r.f32());
        }
        if (flags & kAxes) {
            f.input.axes.clear();
            const std::size_t n = r.count(8, "axes");
            for (std::size_t k = 0; k < n; ++k) {
                std::string name = r.text("axis name");
                f.input.axes[name] = r.f32();
            }
        }
        if (flags & kScreen) {
            f.input.screenWidth = static_cast<int>(r.count(1 << 16, "screen width"));
            f.input.screenHeight = static_cast<int>(r.count(1 << 16, "screen height"));
        }
        if (flags & kEvents) {
            f.events.resize(r.count(kMaxEventsPerFrame, "events"));
            for (ReplayEvent& e : f.events) e = readEvent(r, seen);
        }
        const std::uint8_t keys = (flags & kKeys) ? r.byte() : 0;
        f.input.backKeyDown = keys & 1;
        for (int b = 0; b < 3; ++b) f.input.mouseButtonDown[b] = keys & (2 << b);
        rp.frames.push_back(f);
        prev = std::move(f);
    }

    rp.result.finished = r.byte() != 0;
    rp.result.time = r.f32();
    rp.result.valid = r.byte() != 0;
    rp.result.splits.resize(r.count(4096, "splits"));
    for (Split& s : rp.result.splits) {
        s.checkpoint = r.smallInt("checkpoint");
        s.time = r.f32();
    }
    rp.result.track.resize(r.count(kMaxFrames, "track points"));
    std::int64_t at[5] = {};
    for (TrackPoint& p : rp.result.track) {
        for (std::int64_t& v : at) {
            v += r.signedVarint();
            if (v < -(std::int64_t{1} << 40) || v > (std::int64_t{1} << 40)) throw Bad{"track point out of range"};
        }
        p.time = static_cast<float>(at[0]) / 1000.0f;
        p.position = {static_cast<float>(at[1]) / 100.0f, static_cast<float>(at[2]) / 100.0f,
                      static_cast<float>(at[3]) / 100.0f};
        p.yaw = static_cast<float>(at[4]) / 100.0f;
    }
    return rp;
}

}  // namespace

std::string encodeReplay(const Replay& rp) {
    Writer w;
    for (char c : kReplayMagic) w.byte(static_cast<std::uint8_t>(c));
    w.byte(kReplayFormat);
    w.text(rp.map);
    w.text(rp.mode);
    w.text(rp.mapChecksum);
    w.signedVarint(rp.movementVersion);
    w.f32(rp.settings.sensitivity);
    w.f32(rp.settings.cameraTilt);
    w.byte(settingBits(rp.settings));
    writeStart(w, rp.start, rp.earlier);

    w.varint(rp.frames.size());
    ReplayFrame prev;  // the reader starts from the same defaults
    LastSeen seen;
    for (const ReplayFrame& f : rp.frames) {
        const input::InputFrame& in = f.input;
        std::uint8_t flags = 0;
        if (f.seconds != prev.seconds) flags |= kSeconds;
        if (f.timeScale != prev.timeScale) flags |= kTimeScale;
        if (!sameTouches(in.touches, aged(prev.input.touches))) flags |= kTouches;
        if (in.attitude != prev.input.attitude) flags |= kAttitude;
        if (in.axes != prev.input.axes) flags |= kAxes;
        if (in.screenWidth != prev.input.screenWidth || in.screenHeight != prev.input.screenHeight) flags |= kScreen;
        if (!f.events.empty()) flags |= kEvents;
        if (keyBits(in)) flags |= kKeys;
        w.byte(flags);
        if (flags & kSeconds) w.f64(f.seconds);
        if (flags & kTimeScale) w.f64(f.timeScale);
        if (flags & kTouches) writeTouches(w, in.touches, seen);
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
            for (const ReplayEvent& e : f.events) writeEvent(w, e, seen);
        }
        if (flags & kKeys) w.byte(keyBits(in));
        prev.seconds = f.seconds;
        prev.timeScale = f.timeScale;
        prev.input = in;
    }

    w.byte(rp.result.finished ? 1 : 0);
    w.f32(rp.result.time);
    w.byte(rp.result.valid ? 1 : 0);
    w.varint(rp.result.splits.size());
    for (const Split& s : rp.result.splits) {
        w.signedVarint(s.checkpoint);
        w.f32(s.time);
    }
    // The track in steps from point to point: milliseconds, centimetres and
    // hundredths of a degree, a byte or two each.
    w.varint(rp.result.track.size());
    std::int64_t last[5] = {};
    for (const TrackPoint& p : rp.result.track) {
        const std::int64_t now[5] = {std::llround(p.time * 1000.0f), std::llround(p.position.x * 100.0f),
                                     std::llround(p.position.y * 100.0f), std::llround(p.position.z * 100.0f),
                                     std::llround(p.yaw * 100.0f)};
        for (int k = 0; k < 5; ++k) {
            w.signedVarint(now[k] - last[k]);
            last[k] = now[k];
        }
    }
    w.u32(crc32(w.bytes()));
    return std::move(w.bytes());
}

std::variant<Replay, ReplayError> decodeReplay(std::string_view bytes) {
    if (bytes.size() < sizeof kReplayMagic + 5) return ReplayError{"not a replay file (too short)"};
    if (std::memcmp(bytes.data(), kReplayMagic, sizeof kReplayMagic) != 0)
        return ReplayError{"not a replay file (bad magic)"};
    if (const unsigned char format = static_cast<unsigned char>(bytes[sizeof kReplayMagic]);
        format != kReplayFormat && format != kSceneOnlyFormat)
        return ReplayError{"replay format " + std::to_string(static_cast<unsigned char>(bytes[sizeof kReplayMagic])) +
                           " is not " + std::to_string(kReplayFormat) + " (recorded by another build)"};
    const std::string_view body = bytes.substr(0, bytes.size() - 4);
    Reader tail(bytes.substr(bytes.size() - 4));
    const std::uint32_t stored = tail.u32();
    try {
        Reader r(body);
        Replay rp = readBody(r);
        if (stored != crc32(body)) return ReplayError{"replay file is damaged (checksum mismatch)"};
        if (!r.atEnd()) return ReplayError{"replay file has bytes after its end"};
        return rp;
    } catch (const Truncated&) {
        return ReplayError{"replay file is truncated"};
    } catch (const Bad& b) {
        if (stored != crc32(body)) return ReplayError{"replay file is damaged (checksum mismatch)"};
        return ReplayError{"bad replay file: " + b.what};
    }
}

bool writeReplayFile(const std::string& path, const Replay& replay, std::string& error) {
    const std::string bytes = encodeReplay(replay);
    const std::string temp = path + ".part";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out || !out.write(bytes.data(), static_cast<std::streamsize>(bytes.size())) || !out.flush()) {
            error = "cannot write " + path;
            return false;
        }
    }
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        error = "cannot write " + path;
        std::remove(temp.c_str());
        return false;
    }
    return true;
}

std::variant<Replay, ReplayError> readReplayFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return ReplayError{"cannot read " + path};
    std::stringstream s;
    s << in.rdbuf();
    return decodeReplay(s.str());
}

}  // namespace run::replay
