#pragma once

namespace torvane::scene3d {

#include <cstdint>

// GPU copy of a CPU resource (vertex buffers, a texture), filled in by the renderer the first
// time it draws the resource. It goes with its owner, so GPU data never outlives the CPU data.
class GpuSlot {
public:
    virtual ~GpuSlot() = default;
    // Which renderer (and so which GL context) made it.
    std::uint64_t context = 0;
};

}  // namespace torvane::scene3d
