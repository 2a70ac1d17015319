#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

#include <GLES3/gl3.h>
#include <glm/mat3x3.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace torvane::gfx {

// A linked vertex + fragment program. Compiling needs the context, so it happens on
// construction; a shader that does not compile or a program that does not link throws
// GfxError with the driver's log text. Uniform locations are looked up once and cached; a
// uniform the driver optimised away is set silently, as GL does.
class Program {
public:
    Program(std::string_view vertexSource, std::string_view fragmentSource);
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;
    Program(Program&& other) noexcept;
    Program& operator=(Program&& other) noexcept;

    void use() const;
    GLuint id() const { return id_; }

    GLint uniformLocation(const std::string& name) const;
    GLint attributeLocation(const std::string& name) const;

    // These make the program current first.
    void set(const std::string& name, int value) const;
    void set(const std::string& name, float value) const;
    void set(const std::string& name, const glm::vec2& value) const;
    void set(const std::string& name, const glm::vec3& value) const;
    void set(const std::string& name, const glm::vec4& value) const;
    void set(const std::string& name, const glm::mat3& value) const;
    void set(const std::string& name, const glm::mat4& value) const;

private:
    GLuint id_ = 0;
    mutable std::unordered_map<std::string, GLint> uniforms_;
};

}  // namespace torvane::gfx
