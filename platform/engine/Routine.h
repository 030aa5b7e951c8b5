// Timed routines on C++20 coroutines, so "wait 2 s, then load the menu" reads
// as written:
//
//     engine::Routine backToMenu() {
//         co_await engine::WaitSeconds{2.0};
//         engine().scenes().load("menu");
//     }
//     ...  startRoutine(backToMenu());
//
// Waits resume in step 3 of the frame, after every component's update.
// WaitSeconds counts scaled time (the time scale slows it; at scale 0 it never
// ends), WaitRealSeconds counts unscaled time.
#pragma once

#include <coroutine>
#include <exception>
#include <functional>
#include <utility>

namespace engine {

struct WaitSeconds {
    double seconds;
};
struct WaitRealSeconds {
    double seconds;
};
struct NextFrame {};
struct WaitUntil {
    std::function<bool()> done;
};

class Routine {
public:
    struct promise_type {
        enum class Kind { None, Scaled, Real, Frame, Until };
        Kind kind = Kind::None;
        double remaining = 0.0;
        double tolerance = 0.0;
        std::function<bool()> until;

        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        // Runs at once up to the first wait, as the caller expects.
        std::suspend_never initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { std::terminate(); }

        std::suspend_always await_transform(WaitSeconds w) {
            setTimed(Kind::Scaled, w.seconds);
            return {};
        }
        std::suspend_always await_transform(WaitRealSeconds w) {
            setTimed(Kind::Real, w.seconds);
            return {};
        }
        std::suspend_always await_transform(NextFrame) {
            kind = Kind::Frame;
            return {};
        }
        std::suspend_always await_transform(WaitUntil w) {
            kind = Kind::Until;
            until = std::move(w.done);
            return {};
        }

    private:
        void setTimed(Kind k, double seconds) {
            kind = k;
            remaining = seconds;
            // Frame times summed in floating point fall a hair short of the
            // wait; a relative tolerance keeps "wait 1 s" at 60 frames.
            tolerance = seconds * 1e-6;
        }
    };

    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Routine& operator=(Routine&& other) noexcept {
        if (this != &other) {
            destroy();
            handle_ = std::exchange(other.handle_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { destroy(); }

    bool done() const { return !handle_ || handle_.done(); }

    // Advances the wait by one frame and resumes when it has ended. Returns
    // true when the routine has finished.
    bool tick(double scaledDt, double realDt);

private:
    explicit Routine(Handle h) : handle_(h) {}
    void destroy() {
        if (handle_) handle_.destroy();
        handle_ = {};
    }
    Handle handle_{};
};

}  // namespace engine
