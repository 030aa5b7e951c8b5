// The replay file's byte layer: little-endian numbers, LEB128 varints and
// length-prefixed texts, written to a string and read back with every read
// checked against what is left (REPLAY.md has the layout).
#pragma once

#include "platform/engine/Math.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

namespace run::replay::bytes {

// Thrown by Reader: the bytes end early, or they say something impossible.
struct Truncated {};
struct Bad {
    std::string what;
};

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
    void signedVarint(std::int64_t v) {
        varint((static_cast<std::uint64_t>(v) << 1) ^ static_cast<std::uint64_t>(v >> 63));
    }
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
    // A count of items each at least `minBytes` long: one that cannot fit in
    // what is left is a truncated file, found before anything is sized to it.
    std::size_t count(std::size_t limit, const char* what, std::size_t minBytes = 1) {
        const std::uint64_t n = varint();
        if (n > limit) throw Bad{std::string("too many ") + what + " (" + std::to_string(n) + ")"};
        if (n * minBytes > left()) throw Truncated{};
        return static_cast<std::size_t>(n);
    }
    std::string text(const char* what, std::size_t limit) {
        const std::size_t n = count(limit, what);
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
    void skip(std::size_t n) {
        if (n > left()) throw Truncated{};
        pos_ += n;
    }
    std::size_t left() const { return in_.size() - pos_; }
    std::size_t position() const { return pos_; }
    bool atEnd() const { return pos_ == in_.size(); }

private:
    std::string_view in_;
    std::size_t pos_ = 0;
};

// Points travel as two floats.
inline void writeVec2(Writer& w, engine::vec2 v) {
    w.f32(v.x);
    w.f32(v.y);
}
inline engine::vec2 readVec2(Reader& r) {
    const float x = r.f32();
    return {x, r.f32()};
}

}  // namespace run::replay::bytes
