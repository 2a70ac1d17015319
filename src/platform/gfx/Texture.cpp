#include "platform/gfx/Texture.hpp"

#include <algorithm>

namespace torvane::gfx {

Texture::Texture(raster::Picture picture, TextureOptions options)
    : width_(picture.width()), height_(picture.height()), options_(options), pending_(std::move(picture))
{}

Texture::Texture(int width, int height, TextureOptions options)
    : width_(std::max(1, width)), height_(std::max(1, height)), options_(options), sizeOnly_(true)
{}

Texture::~Texture()
{
    if (id_ != 0) glDeleteTextures(1, &id_);
}

void Texture::setOptions(const TextureOptions& options)
{
    options_ = options;
    optionsDirty_ = true;
}

void Texture::setPicture(raster::Picture picture)
{
    width_ = picture.width();
    height_ = picture.height();
    pending_ = std::move(picture);
    sizeOnly_ = false;
}

GLuint Texture::id()
{
    if (id_ == 0 || pending_ || sizeOnly_) {
        GLint previous = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
        bind(0);
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
    }
    return id_;
}

void Texture::bind(int unit)
{
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
    if (id_ == 0) glGenTextures(1, &id_);
    glBindTexture(GL_TEXTURE_2D, id_);
    if (pending_ || sizeOnly_) upload();
    if (optionsDirty_) applyOptions();
}

void Texture::upload()
{
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (pending_ && !pending_->empty()) {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width_, height_, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     pending_->bytes().data());
    } else {
        // An empty picture still makes a valid 1 x 1 texture, transparent.
        const int w = std::max(1, width_), h = std::max(1, height_);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    }
    pending_.reset();
    sizeOnly_ = false;
    optionsDirty_ = true;  // mipmaps must be made again from the new pixels
}

void Texture::applyOptions()
{
    const GLint wrap = options_.wrap == Wrap::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    const bool smooth = options_.smoothing == Smoothing::Linear;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, smooth ? GL_LINEAR : GL_NEAREST);
    GLint minFilter = smooth ? GL_LINEAR : GL_NEAREST;
    if (options_.mipmaps == Mipmaps::Yes) {
        glGenerateMipmap(GL_TEXTURE_2D);
        minFilter = smooth ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST;
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
    optionsDirty_ = false;
}

}  // namespace torvane::gfx
