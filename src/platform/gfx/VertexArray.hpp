#pragma once

#include <cstddef>
#include <vector>

#include <GLES3/gl3.h>

namespace torvane::gfx {

class Buffer;

// Where each vertex attribute comes from. The layout is recorded without a context and turned
// into a GL vertex array object on the first bind.
class VertexArray {
public:
    struct Attribute {
        GLuint location;
        Buffer* buffer;
        GLint components;  // 1..4
        GLenum type = GL_FLOAT;
        bool normalized = false;
        GLsizei stride = 0;  // bytes; 0 for tightly packed
        std::size_t offset = 0;
    };

    VertexArray() = default;
    ~VertexArray();
    VertexArray(const VertexArray&) = delete;
    VertexArray& operator=(const VertexArray&) = delete;

    void addAttribute(const Attribute& attribute);
    void setIndices(Buffer* indices);

    // Binds the array, sending any pending buffer data first.
    void bind();
    static void unbind();

private:
    GLuint id_ = 0;
    bool dirty_ = true;
    std::vector<Attribute> attributes_;
    Buffer* indices_ = nullptr;
};

}  // namespace torvane::gfx
