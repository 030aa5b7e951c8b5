#include "run/replay/ReplayCodec.h"

#include "run/replay/ReplayBytes.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

namespace run::replay {

namespace {

using bytes::Bad;
using bytes::Reader;
using bytes::Truncated;
using bytes::Writer;
using bytes::readVec2;
using bytes::writeVec2;

// The common reflected CRC-32, as used by zip. The table holds the effect of shifting each byte
// value through eight steps and is built on the first call; after that each input byte costs one
// lookup. The text "123456789" gives 0xCBF43926.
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

// The bit positions are part of the file format; readBody takes them apart with the same masks.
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

Replay readBody(std::string_view body) {
    Reader r(body);
    for (char c : kReplayMagic)
        if (r.byte() != static_cast<std::uint8_t>(c)) throw Bad{"not a replay file (bad magic)"};
    const std::uint8_t format = r.byte();
    if (format != kReplayFormat && format != kSceneOnlyFormat)
        throw Bad{"replay format " + std::to_string(format) + " is not " + std::to_string(kReplayFormat)};
    Replay rp;
    rp.map = r.text("map name", kMaxText);
    rp.mode = r.text("mode", kMaxText);
    rp.mapChecksum = r.text("map checksum", kMaxText);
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
    std::size_t used = 0;
    rp.frames = ReplayFrames::read(body.substr(r.position()), frames, used);
    r.skip(used);

    rp.result.finished = r.byte() != 0;
    rp.result.time = r.f32();
    rp.result.valid = r.byte() != 0;
    rp.result.splits.resize(r.count(4096, "splits", 5));
    for (Split& s : rp.result.splits) {
        s.checkpoint = r.smallInt("checkpoint");
        s.time = r.f32();
    }
    rp.result.track.resize(r.count(kMaxFrames, "track points", 5));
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
    if (!r.atEnd()) throw Bad{"bytes after its end"};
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
    w.bytes() += rp.frames.encoded();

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
        Replay rp = readBody(body);
        if (stored != crc32(body)) return ReplayError{"replay file is damaged (checksum mismatch)"};
        return rp;
    } catch (const Truncated&) {
        return ReplayError{"replay file is truncated"};
    } catch (const Bad& b) {
        if (stored != crc32(body)) return ReplayError{"replay file is damaged (checksum mismatch)"};
        if (b.what == "bytes after its end") return ReplayError{"replay file has bytes after its end"};
        return ReplayError{"bad replay file: " + b.what};
    }
}

bool writeReplayFile(const std::string& path, const Replay& replay, std::string& error) {
    const std::string bytes = encodeReplay(replay);
    const std::string temp = path + ".part";
    {
        // The enclosing block closes the stream before the rename. The explicit flush brings out
        // write errors while they can still be returned.
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out || !out.write(bytes.data(), static_cast<std::streamsize>(bytes.size())) || !out.flush()) {
            error = "cannot write " + path;
            return false;
        }
    }
    // The target is touched only after the side file is complete, so a failed write leaves the
    // previous replay in place.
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
    // An empty file ends up here as an empty string and gets the "too short" error.
    return decodeReplay(s.str());
}

}  // namespace run::replay
