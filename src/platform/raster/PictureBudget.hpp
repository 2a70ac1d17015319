#pragma once

#include <cstdint>
#include <mutex>

namespace torvane::raster {

// The bytes that decoded pictures may take together. Each picture has its own size cap
// (Picture::kMaxPixels); without a shared budget a handful of small files that each unpack to
// the cap would still take gigabytes. A decoder given a budget takes the picture's share once
// the size is known and before the pixels are allocated; a picture that no longer fits fails
// like a damaged one. The owner gives the shares back when it lets the pictures go.
class PictureBudget {
public:
    static constexpr std::uintmax_t kDefaultBytes = std::uintmax_t{1} << 30;

    explicit PictureBudget(std::uintmax_t limitBytes = kDefaultBytes) : limit_(limitBytes) {}

    // Pictures decode on worker threads: every share is taken and given back under a lock.
    std::uintmax_t limit() const
    {
        std::lock_guard lock(mutex_);
        return limit_;
    }
    void setLimit(std::uintmax_t bytes)
    {
        std::lock_guard lock(mutex_);
        limit_ = bytes;
    }
    std::uintmax_t used() const
    {
        std::lock_guard lock(mutex_);
        return used_;
    }

    // Takes the share of a picture of width x height; throws PictureError when it is not left.
    void take(std::uint64_t width, std::uint64_t height);
    void giveBack(std::uint64_t width, std::uint64_t height);
    // Every share back at once.
    void reset()
    {
        std::lock_guard lock(mutex_);
        used_ = 0;
    }

    static std::uintmax_t bytesOf(std::uint64_t width, std::uint64_t height) { return width * height * 4; }

private:
    mutable std::mutex mutex_;
    std::uintmax_t limit_;
    std::uintmax_t used_ = 0;
};

}  // namespace torvane::raster
