/*
 * Wraps an OpenGL program built from a vertex and a fragment source. The constructor compiles both
 * stages and links them, or throws with GL's log, so an object that exists holds a linked program.
 * Call use() before set(): the uniform calls write to the program in use, while names are looked
 * up in this one.
 */
#include "platform/render/ShaderProgram.h"

#include "platform/render/Gl.h"
#include "platform/render/RenderError.h"

#include <glm/gtc/type_ptr.hpp>

namespace render {

namespace {
// The caller owns the returned shader. On failure it is deleted here before the throw, with the
// log cut to fit the buffer.
GLuint compile(GLenum stage, const char* source) {
    GLuint shader = glCreateShader(stage);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE) {
        char log[1024] = {};
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        glDeleteShader(shader);
        throw RenderError(std::string("shader does not compile: ") + log);
    }
    return shader;
}
}  // namespace

ShaderProgram::ShaderProgram(const char* vertexSource, const char* fragmentSource) {
    GLuint vs = compile(GL_VERTEX_SHADER, vertexSource);
    GLuint fs = 0;
    try {
        // The destructor does not run when a constructor throws, so each failure path has to free
        // what was made so far, here the vertex shader.
        fs = compile(GL_FRAGMENT_SHADER, fragmentSource);
    } catch (...) {
        glDeleteShader(vs);
        throw;
    }
    id_ = glCreateProgram();
    glAttachShader(id_, vs);
    glAttachShader(id_, fs);
    glLinkProgram(id_);
    // Attached shaders are only marked for deletion and go away with the program.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = GL_FALSE;
    glGetProgramiv(id_, GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE) {
        char log[1024] = {};
        glGetProgramInfoLog(id_, sizeof log, nullptr, log);
        glDeleteProgram(id_);
        throw RenderError(std::string("shader program does not link: ") + log);
    }
}

ShaderProgram::~ShaderProgram() {
    glDeleteProgram(id_);
}

void ShaderProgram::use() const {
    glUseProgram(id_);
}

// glm stores matrices by column as GL expects, so no transpose is asked for. An unknown or unused
// name gives location -1, which GL ignores silently, in this and the other overloads.
void ShaderProgram::set(const char* name, const glm::mat4& value) const {
    glUniformMatrix4fv(glGetUniformLocation(id_, name), 1, GL_FALSE, glm::value_ptr(value));
}
void ShaderProgram::set(const char* name, const glm::vec3& value) const {
    glUniform3fv(glGetUniformLocation(id_, name), 1, glm::value_ptr(value));
}
void ShaderProgram::set(const char* name, const glm::vec4& value) const {
    glUniform4fv(glGetUniformLocation(id_, name), 1, glm::value_ptr(value));
}

void ShaderProgram::set(const char* name, const glm::vec2& value) const {
    glUniform2fv(glGetUniformLocation(id_, name), 1, glm::value_ptr(value));
}
void ShaderProgram::set(const char* name, const glm::mat3& value) const {
    glUniformMatrix3fv(glGetUniformLocation(id_, name), 1, GL_FALSE, glm::value_ptr(value));
}
void ShaderProgram::set(const char* name, float value) const {
    glUniform1f(glGetUniformLocation(id_, name), value);
}
void ShaderProgram::set(const char* name, int value) const {
    glUniform1i(glGetUniformLocation(id_, name), value);
}

}  // namespace render
