/*
 * Builds a GL program from two shader sources and sets its uniforms by name. Construction either
 * ends with a linked program or throws after deleting the GL objects it made, so only a moved-from
 * object holds id 0. Each set() calls use() first because glUniform calls write to the current
 * program, then finds the location through the cache.
 */
#include "platform/gfx/Program.hpp"

#include <utility>

#include <glm/gtc/type_ptr.hpp>

#include "platform/gfx/GfxError.hpp"

namespace torvane::gfx {

namespace {

std::string shaderLog(GLuint shader)
{
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    // The reported length counts the closing null and is 0 when there is no log. Holding at least
    // one character makes both cases work: a three-letter log reports 4 and is cut to 3, and no
    // log becomes an empty string.
    std::string log(static_cast<std::size_t>(std::max(length, 1)), '\0');
    glGetShaderInfoLog(shader, length, nullptr, log.data());
    log.resize(log.find('\0') == std::string::npos ? log.size() : log.find('\0'));
    return log;
}

GLuint compile(GLenum kind, std::string_view source)
{
    const GLuint shader = glCreateShader(kind);
    if (shader == 0) throw GfxError("Cannot create a shader: no GL context?");
    const GLchar* text = source.data();
    // A string_view need not end in a null, so the length is passed along.
    const GLint length = static_cast<GLint>(source.size());
    glShaderSource(shader, 1, &text, &length);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE) {
        // The log has to be read before the shader is deleted, as it goes with it.
        std::string log = shaderLog(shader);
        glDeleteShader(shader);
        throw GfxError(std::string(kind == GL_VERTEX_SHADER ? "Vertex" : "Fragment") +
                       " shader does not compile: " + log);
    }
    return shader;
}

}  // namespace

Program::Program(std::string_view vertexSource, std::string_view fragmentSource)
{
    const GLuint vs = compile(GL_VERTEX_SHADER, vertexSource);
    GLuint fs = 0;
    try {
        fs = compile(GL_FRAGMENT_SHADER, fragmentSource);
    } catch (...) {
        // The vertex shader is a bare GL name that nothing owns yet, so a failed fragment compile
        // must release it here.
        glDeleteShader(vs);
        throw;
    }
    id_ = glCreateProgram();
    glAttachShader(id_, vs);
    glAttachShader(id_, fs);
    glLinkProgram(id_);
    // Deleting an attached shader only marks it; GL frees it once the program goes too.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = GL_FALSE;
    glGetProgramiv(id_, GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE) {
        GLint length = 0;
        glGetProgramiv(id_, GL_INFO_LOG_LENGTH, &length);
        std::string log(static_cast<std::size_t>(std::max(length, 1)), '\0');
        glGetProgramInfoLog(id_, length, nullptr, log.data());
        log.resize(log.find('\0') == std::string::npos ? log.size() : log.find('\0'));
        // A constructor that throws runs no destructor, so the program is deleted by hand, after
        // its log has been read.
        glDeleteProgram(id_);
        id_ = 0;
        throw GfxError("Program does not link: " + log);
    }
}

Program::~Program()
{
    if (id_ != 0) glDeleteProgram(id_);
}

// Leaving 0 behind keeps the other object's destructor from deleting the program. The cache moves
// along because its locations are valid for that program only.
Program::Program(Program&& other) noexcept : id_(std::exchange(other.id_, 0)), uniforms_(std::move(other.uniforms_)) {}

Program& Program::operator=(Program&& other) noexcept
{
    // Without this check, self-assignment would delete the program and then keep its dead id.
    if (this != &other) {
        if (id_ != 0) glDeleteProgram(id_);
        id_ = std::exchange(other.id_, 0);
        uniforms_ = std::move(other.uniforms_);
    }
    return *this;
}

void Program::use() const { glUseProgram(id_); }

GLint Program::uniformLocation(const std::string& name) const
{
    auto it = uniforms_.find(name);
    if (it != uniforms_.end()) return it->second;
    const GLint location = glGetUniformLocation(id_, name.c_str());
    // A name the program lacks gives -1, which is cached as well; glUniform calls ignore that
    // location. Entries stay valid because a program is linked just once.
    uniforms_.emplace(name, location);
    return location;
}

GLint Program::attributeLocation(const std::string& name) const { return glGetAttribLocation(id_, name.c_str()); }

// Like the other overloads, this leaves the program current on return. The int form also serves
// samplers, which take a texture unit number.
void Program::set(const std::string& name, int value) const
{
    use();
    glUniform1i(uniformLocation(name), value);
}
void Program::set(const std::string& name, float value) const
{
    use();
    glUniform1f(uniformLocation(name), value);
}
void Program::set(const std::string& name, const glm::vec2& value) const
{
    use();
    glUniform2fv(uniformLocation(name), 1, glm::value_ptr(value));
}
void Program::set(const std::string& name, const glm::vec3& value) const
{
    use();
    glUniform3fv(uniformLocation(name), 1, glm::value_ptr(value));
}
void Program::set(const std::string& name, const glm::vec4& value) const
{
    use();
    glUniform4fv(uniformLocation(name), 1, glm::value_ptr(value));
}
void Program::set(const std::string& name, const glm::mat3& value) const
{
    use();
    // No transpose is needed: GLM stores matrices column by column, as GL expects.
    glUniformMatrix3fv(uniformLocation(name), 1, GL_FALSE, glm::value_ptr(value));
}
void Program::set(const std::string& name, const glm::mat4& value) const
{
    use();
    glUniformMatrix4fv(uniformLocation(name), 1, GL_FALSE, glm::value_ptr(value));
}

}  // namespace torvane::gfx
