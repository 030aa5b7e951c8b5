// For fixture helpers that hand back a reference to something they looked
// up: when the lookup found nothing, the test fails with the helper's line
// and message and ends there (an ASSERT cannot return a reference), rather
// than the whole test program crashing on a null dereference.
#pragma once

#include <gtest/gtest.h>

#include <source_location>
#include <stdexcept>
#include <string>

namespace testutil {

// Thrown to end the test; GoogleTest reports it and goes on with the next.
struct LookupFailed : std::runtime_error {
    using std::runtime_error::runtime_error;
};

template <class T>
T& found(T* object, const std::string& what, std::source_location at = std::source_location::current()) {
    if (!object) {
        ADD_FAILURE_AT(at.file_name(), static_cast<int>(at.line())) << what;
        throw LookupFailed(what);
    }
    return *object;
}

}  // namespace testutil
