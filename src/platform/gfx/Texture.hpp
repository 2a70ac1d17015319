#pragma once

#include <optional>

#include <GLES3/gl3.h>

#include "platform/raster/Picture.hpp"

namespace torvane::gfx {

enum class Wrap { Repeat, Clamp };
enum class Smoothing { Nearest, Linear };
enum class Mipmaps { No, Yes };

struct TextureOptions {
    Wrap wrap = Wrap::Clamp;
    Smoothing smoothing = Smoothing::Linear;
    Mipmaps mipmaps = Mipmaps::No;
};

// An RGBA8 texture. It can be made from a picture before any context exists: the pixels are
// kept until the first bind uploads them (and then released). Options set later take effect
// on the next bind.
class Texture {
public:
    explicit Texture(raster::Picture picture, TextureOptions options = {});
    // Storage without pixels, e.g. the colour of a render target.
    Texture(int width, int height, TextureOptions options = {});
    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }
    const TextureOptions& options() const { return options_; }
    void setOptions(const TextureOptions& options);
    // Replaces the pixels (and size); uploaded on the next bind.
    void setPicture(raster::Picture picture);
    bool uploaded() const { return id_ != 0 && !pending_ && !sizeOnly_; }

    void bind(int unit = 0);
    GLuint id();

private:
    void upload();
    void applyOptions();

    GLuint id_ = 0;
    int width_ = 0, height_ = 0;
    TextureOptions options_;
    std::optional<raster::Picture> pending_;
    bool sizeOnly_ = false;
    bool optionsDirty_ = true;
};

}  // namespace torvane::gfx
