/*
 * Keeps a running total of picture bytes under a lock; a refused take leaves the total unchanged.
 */
#include "platform/raster/PictureBudget.hpp"

#include <algorithm>
#include <string>

#include "platform/raster/PictureError.hpp"

namespace torvane::raster {

void PictureBudget::take(std::uint64_t width, std::uint64_t height)
{
    const std::uintmax_t bytes = bytesOf(width, height);
    std::lock_guard lock(mutex_);
    // Compares with what is left, so no sum can overflow; a limit lowered below used_ leaves 0.
    if (bytes > limit_ - std::min(used_, limit_)) {
        throw PictureError("picture of " + std::to_string(width) + " x " + std::to_string(height) +
                           " pixels is past the game's picture budget of " + std::to_string(limit_) + " bytes");
    }
    used_ += bytes;
}

void PictureBudget::giveBack(std::uint64_t width, std::uint64_t height)
{
    std::lock_guard lock(mutex_);
    // Stops at 0 instead of wrapping, for instance when reset came first.
    used_ -= std::min(used_, bytesOf(width, height));
}

}  // namespace torvane::raster
