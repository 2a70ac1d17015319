/*
 * Serves Bullet's allocations by size: a request of up to 2048 bytes is rounded up to a size class
 * and cut from a slab of that class, a larger one goes to malloc. A freed block joins the free
 * list of its class, which is tried before fresh slab space. Freeing gets only a pointer, so the
 * owning slab, and with it the class, is found by address.
 */
#include "platform/physics/BulletMemory.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>

#include <LinearMath/btAlignedAllocator.h>

namespace torvane::physics {

namespace {

// Blocks start at multiples of 16 from a 64-byte aligned slab, so each has the 16-byte alignment
// Bullet's vector types need.
constexpr std::size_t kGrain = 16;
constexpr std::size_t kLargest = 2048;
constexpr std::size_t kSlabBytes = 64 * 1024;
// Indexed by size in grains, 1 to 128; entry 0 stays empty.
constexpr std::size_t kClasses = kLargest / kGrain + 1;

struct Slab {
    char* begin;
    char* end;
    std::size_t sizeClass;
};

struct Store {
    std::vector<Slab> slabs;  // by address
    std::array<void*, kClasses> free{};
    std::array<char*, kClasses> next{};
    std::array<char*, kClasses> last{};
};

// Never destroyed: Bullet objects may go in static destruction after this file's statics.
Store& store()
{
    static Store* s = new Store;
    return *s;
}

[[maybe_unused]] void* allocate(std::size_t size)
{
    if (size > kLargest) return std::malloc(size);
    // 40 bytes make class 3, a 48-byte block; 0 bytes still make class 1.
    const std::size_t sizeClass = std::max<std::size_t>(1, (size + kGrain - 1) / kGrain);
    const std::size_t bytes = sizeClass * kGrain;
    Store& s = store();
    if (void* block = s.free[sizeClass]) {
        // A free block's first bytes hold the link to the next one.
        s.free[sizeClass] = *static_cast<void**>(block);
        return block;
    }
    // A slab holds 1365 blocks of 48 bytes; its last 16 bytes stay unused.
    if (!s.next[sizeClass] || s.next[sizeClass] + bytes > s.last[sizeClass]) {
        auto* slab = static_cast<char*>(std::aligned_alloc(64, kSlabBytes));
        if (!slab) return std::malloc(size);
        const Slab made{slab, slab + kSlabBytes, sizeClass};
        s.slabs.insert(std::upper_bound(s.slabs.begin(), s.slabs.end(), made,
                                        [](const Slab& a, const Slab& b) { return a.begin < b.begin; }),
                       made);
        s.next[sizeClass] = slab;
        s.last[sizeClass] = slab + kSlabBytes;
    }
    void* block = s.next[sizeClass];
    s.next[sizeClass] += bytes;
    return block;
}

[[maybe_unused]] void release(void* block)
{
    if (!block) return;
    Store& s = store();
    const auto* at = static_cast<const char*>(block);
    auto slab =
        std::upper_bound(s.slabs.begin(), s.slabs.end(), at, [](const char* p, const Slab& x) { return p < x.begin; });
    // The search gives the first slab beyond the block, so only the one before it can contain it.
    if (slab != s.slabs.begin() && at < (--slab)->end) {
        *static_cast<void**>(block) = s.free[slab->sizeClass];
        s.free[slab->sizeClass] = block;
        return;
    }
    // A large block, or one Bullet had from the heap before the slabs were in place.
    std::free(block);
}

}  // namespace

void BulletMemory::install()
{
#if !defined(__SANITIZE_ADDRESS__)
    [[maybe_unused]] static const bool installed = (btAlignedAllocSetCustom(allocate, release), true);
#endif
}

namespace {

// Before any Bullet object of this program is made.
[[maybe_unused]] const bool kInstalled = (BulletMemory::install(), true);

}  // namespace

}  // namespace torvane::physics
