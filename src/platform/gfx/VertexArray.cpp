#include "platform/gfx/VertexArray.hpp"

#include "platform/gfx/Buffer.hpp"

namespace torvane::gfx {

VertexArray::~VertexArray()
{
    if (id_ != 0) glDeleteVertexArrays(1, &id_);
}

void VertexArray::addAttribute(const Attribute& attribute)
{
    attributes_.push_back(attribute);
    dirty_ = true;
}

void VertexArray::setIndices(Buffer* indices)
{
    indices_ = indices;
    dirty_ = true;
}

void VertexArray::bind()
{
    if (id_ == 0) glGenVertexArrays(1, &id_);
    glBindVertexArray(id_);
    // Buffers may have new data even when the layout is unchanged; the array itself holds
    // which buffers it reads, so only new data needs a bind.
    if (dirty_) {
        if (indices_ != nullptr) indices_->bind();
    } else {
        for (auto& a : attributes_)
            if (a.buffer->pending()) a.buffer->bind();
        if (indices_ != nullptr && indices_->pending()) indices_->bind();
        return;
    }
    for (const auto& a : attributes_) {
        a.buffer->bind();
        glEnableVertexAttribArray(a.location);
        glVertexAttribPointer(a.location, a.components, a.type, a.normalized ? GL_TRUE : GL_FALSE, a.stride,
                              reinterpret_cast<const void*>(a.offset));
    }
    dirty_ = false;
}

void VertexArray::unbind() { glBindVertexArray(0); }

}  // namespace torvane::gfx
