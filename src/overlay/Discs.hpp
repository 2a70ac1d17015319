#pragma once

#include <cstdint>
#include <memory>

#include "platform/display2d/Image.hpp"

namespace torvane {

// Vector discs rendered into transparent pictures, shown as images pivoting on their centre.
class Discs {
public:
    // A `size` x `size` picture with a disc of `radius` in its middle.
    static std::shared_ptr<display2d::Image> make(int size, double radius, std::uint32_t rgb, double alpha);
};

}  // namespace torvane
