#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include <GLES3/gl3.h>

namespace torvane::gfx {

enum class BufferKind { Vertex, Index };
enum class BufferUsage { Static, Dynamic };

// A vertex or index buffer. Data may be given before any context exists: it is kept on the CPU
// and sent to the GPU on the next bind, then released there.
class Buffer {
public:
    explicit Buffer(BufferKind kind, BufferUsage usage = BufferUsage::Static);
    ~Buffer();
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;

    template <class T>
    void setData(std::span<const T> items)
    {
        setBytes(std::as_bytes(items));
    }
    template <class T>
    void setData(const std::vector<T>& items)
    {
        setData(std::span<const T>(items));
    }
    void setBytes(std::span<const std::byte> bytes);

    // Size of the last data given, in bytes.
    std::size_t size() const { return size_; }
    BufferKind kind() const { return kind_; }

    void bind();
    GLuint id() const { return id_; }
    // Data given that the GPU does not have yet; the next bind sends it.
    bool pending() const { return dirty_; }

private:
    BufferKind kind_;
    BufferUsage usage_;
    GLuint id_ = 0;
    std::size_t size_ = 0;
    bool dirty_ = false;
    std::vector<std::byte> pending_;
};

}  // namespace torvane::gfx
