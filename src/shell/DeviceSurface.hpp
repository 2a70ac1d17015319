#pragma once

#include <cstdint>
#include <functional>

#include "engine/services/RenderSurface.hpp"
#include "platform/gfx/Device.hpp"

namespace torvane {

// The shared surface on the GPU device: the engine's frame clears it with the clear colour and
// presents it once, after the 3D view and every overlay layer have drawn.
class DeviceSurface final : public RenderSurface {
public:
    explicit DeviceSurface(gfx::Device& device, std::uint32_t clearColor = 0)
        : device_(device), clearColor_(clearColor & 0xFFFFFFu)
    {}

    // The whole surface, letterbox bars included, with depth.
    void clear() override;
    void present() override;
    std::uint32_t clearColor() const override { return clearColor_; }
    void setClearColor(std::uint32_t rgb) override { clearColor_ = rgb & 0xFFFFFFu; }

    // Runs just before each present: what the shell draws over every frame (the loading screen)
    // and reads of the finished back buffer (captures) go here.
    std::function<void()> beforePresent;
    std::uint64_t presents() const { return presents_; }

private:
    gfx::Device& device_;
    std::uint32_t clearColor_;
    std::uint64_t presents_ = 0;
};

}  // namespace torvane
