// Failure to open a window or set up drawing. Thrown inside the render layer
// only; runWindow turns it into a message and an exit code.
#pragma once

#include <stdexcept>
#include <string>

namespace render {

class RenderError : public std::runtime_error {
public:
    explicit RenderError(const std::string& what) : std::runtime_error(what) {}
};

}  // namespace render
