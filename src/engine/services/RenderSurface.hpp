#pragma once

#include <cstdint>

namespace torvane {

// The one GPU surface the 3D view and every overlay layer draw into; the frame loop alone
// clears and presents it.
class RenderSurface {
public:
    virtual ~RenderSurface() = default;
    virtual void clear() = 0;
    virtual void present() = 0;
    virtual std::uint32_t clearColor() const = 0;
    virtual void setClearColor(std::uint32_t rgb) = 0;
};

}  // namespace torvane
