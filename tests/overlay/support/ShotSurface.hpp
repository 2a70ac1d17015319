/*
 * Supplies a render surface that keeps each presented frame as a picture, and a colour comparison
 * for checking its pixels.
 */
#pragma once

#include <cstdint>
#include <cstdlib>

#include "engine/services/RenderSurface.hpp"
#include "platform/gfx/Device.hpp"
#include "platform/raster/Picture.hpp"

namespace torvane::testing {

// Cleared black and read back at present, before the swap.
struct ShotSurface : RenderSurface {
    explicit ShotSurface(gfx::Device& d) : device(d) {}
    void clear() override { device.clearRgb(0); }
    void present() override { shot = device.readBackBuffer(); }
    std::uint32_t clearColor() const override { return 0; }
    void setClearColor(std::uint32_t) override {}
    gfx::Device& device;
    raster::Picture shot;
};

// The tolerance is inclusive and holds per channel: with 3, a red of 10 matches 13 but not 14.
// Alpha is not compared.
inline bool near(raster::Rgba p, raster::Rgba q, int tolerance = 3)
{
    return std::abs(p.r - q.r) <= tolerance && std::abs(p.g - q.g) <= tolerance && std::abs(p.b - q.b) <= tolerance;
}

}  // namespace torvane::testing
