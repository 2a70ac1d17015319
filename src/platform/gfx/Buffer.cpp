/*
 * Bytes wait on the CPU until bind(), which creates the GL buffer on first use and uploads them,
 * so setBytes() needs no context but bind() does.
 */
#include "platform/gfx/Buffer.hpp"

namespace torvane::gfx {

Buffer::Buffer(BufferKind kind, BufferUsage usage) : kind_(kind), usage_(usage) {}

Buffer::~Buffer()
{
    // A buffer that was never bound has no GL name and makes no GL call here.
    if (id_ != 0) glDeleteBuffers(1, &id_);
}

void Buffer::setBytes(std::span<const std::byte> bytes)
{
    pending_.assign(bytes.begin(), bytes.end());
    size_ = bytes.size();
    dirty_ = true;
}

void Buffer::bind()
{
    const GLenum target = kind_ == BufferKind::Vertex ? GL_ARRAY_BUFFER : GL_ELEMENT_ARRAY_BUFFER;
    if (id_ == 0) glGenBuffers(1, &id_);
    glBindBuffer(target, id_);
    // Has to follow glBindBuffer, because glBufferData fills whichever buffer is bound to the
    // target.
    if (dirty_) {
        glBufferData(target, static_cast<GLsizeiptr>(pending_.size()), pending_.data(),
                     usage_ == BufferUsage::Static ? GL_STATIC_DRAW : GL_DYNAMIC_DRAW);
        pending_.clear();
        pending_.shrink_to_fit();
        dirty_ = false;
    }
}

}  // namespace torvane::gfx
