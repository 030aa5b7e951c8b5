// The most heap a piece of work holds at once, for harnesses that hold a
// reader's memory to the bytes it was given. Uses the sanitizer allocator's
// hooks, so it needs a build with -fsanitize=fuzzer,address (the fuzz preset).
#pragma once

#include <sanitizer/allocator_interface.h>

#include <atomic>
#include <cstddef>

namespace fuzzing {

namespace detail {
inline std::atomic<bool> watching{false};
inline std::atomic<std::size_t> peak{0};

inline void onMalloc(const volatile void*, std::size_t) {
    if (!watching) return;
    const std::size_t now = __sanitizer_get_current_allocated_bytes();
    std::size_t seen = peak;
    while (now > seen && !peak.compare_exchange_weak(seen, now)) {
    }
}
inline void onFree(const volatile void*) {}
inline const int hooked = __sanitizer_install_malloc_and_free_hooks(onMalloc, onFree);
}  // namespace detail

// Bytes above what was allocated before, at the most, while `work` ran.
template <class Work>
std::size_t peakHeldBy(Work&& work) {
    (void)detail::hooked;
    const std::size_t before = __sanitizer_get_current_allocated_bytes();
    detail::peak = before;
    detail::watching = true;
    work();
    detail::watching = false;
    return detail::peak > before ? detail::peak - before : 0;
}

}  // namespace fuzzing
