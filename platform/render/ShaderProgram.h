// A linked GLSL 330 program with uniform lookups by name.
#pragma once

#include <glm/glm.hpp>

#include <string>

namespace render {

class ShaderProgram {
public:
    // Throws RenderError with the compiler's log when a stage fails.
    ShaderProgram(const char* vertexSource, const char* fragmentSource);
    ~ShaderProgram();
    ShaderProgram(const ShaderProgram&) = delete;
    ShaderProgram& operator=(const ShaderProgram&) = delete;

    void use() const;
    void set(const char* name, const glm::mat4& value) const;
    void set(const char* name, const glm::vec3& value) const;
    void set(const char* name, const glm::vec4& value) const;
    void set(const char* name, const glm::vec2& value) const;
    void set(const char* name, const glm::mat3& value) const;
    void set(const char* name, float value) const;
    void set(const char* name, int value) const;  // also samplers: the texture unit

private:
    unsigned id_ = 0;
};

}  // namespace render
