// The bytes of request bodies the server holds at once, over every
// connection: a body is counted from the moment its reading starts (its
// declared length, or each chunk as announced) until its answer is out. A
// body that would take the total past the cap is refused (503) before any
// of it is read, so many slow clients with large bodies cannot fill memory.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <utility>

namespace server {

class HttpBodyBudget {
public:
    explicit HttpBodyBudget(std::size_t cap) : cap_(cap) {}

    bool take(std::size_t bytes) {
        std::size_t held = held_.load(std::memory_order_relaxed);
        do {
            if (bytes > cap_ - std::min(held, cap_)) {
                refusals_.fetch_add(1, std::memory_order_relaxed);
                return false;
            }
        } while (!held_.compare_exchange_weak(held, held + bytes, std::memory_order_relaxed));
        return true;
    }
    void give(std::size_t bytes) { held_.fetch_sub(bytes, std::memory_order_relaxed); }

    std::size_t held() const { return held_.load(std::memory_order_relaxed); }
    std::uint64_t refusals() const { return refusals_.load(std::memory_order_relaxed); }

private:
    const std::size_t cap_;
    std::atomic<std::size_t> held_{0};
    std::atomic<std::uint64_t> refusals_{0};
};

// Bytes taken from a budget, given back when it ends (or is reset).
class HttpBodyHold {
public:
    HttpBodyHold() = default;
    ~HttpBodyHold() { reset(); }
    HttpBodyHold(HttpBodyHold&& other) noexcept
        : budget_(std::exchange(other.budget_, nullptr)), bytes_(std::exchange(other.bytes_, 0)) {}
    HttpBodyHold& operator=(HttpBodyHold&& other) noexcept {
        if (this != &other) {
            reset();
            budget_ = std::exchange(other.budget_, nullptr);
            bytes_ = std::exchange(other.bytes_, 0);
        }
        return *this;
    }

    // False (nothing more held) when the budget has no room for `bytes`.
    bool add(HttpBodyBudget* budget, std::size_t bytes) {
        if (!budget || bytes == 0) return true;
        if (!budget->take(bytes)) return false;
        budget_ = budget;
        bytes_ += bytes;
        return true;
    }
    void reset() {
        if (budget_) budget_->give(bytes_);
        budget_ = nullptr;
        bytes_ = 0;
    }

private:
    HttpBodyBudget* budget_ = nullptr;
    std::size_t bytes_ = 0;
};

}  // namespace server
