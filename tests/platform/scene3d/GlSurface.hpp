#pragma once

#include <array>
#include <cstdint>
#include <string>

#include <SDL2/SDL.h>

// An offscreen SDL window with a GLES 3.0 context for tests that read rendered pixels back.
class GlSurface {
public:
    GlSurface(int width, int height);
    ~GlSurface();
    GlSurface(const GlSurface&) = delete;
    GlSurface& operator=(const GlSurface&) = delete;

    bool ok() const { return context_ != nullptr; }
    const std::string& error() const { return error_; }
    int width() const { return width_; }
    int height() const { return height_; }

    void clear(std::uint8_t r, std::uint8_t g, std::uint8_t b);
    // RGBA of a pixel, origin top left.
    std::array<int, 4> pixel(int x, int y) const;

private:
    int width_;
    int height_;
    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    std::string error_;
};
