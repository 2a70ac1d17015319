#pragma once

#include <cstdint>
#include <memory>
#include <new>
#include <vector>

namespace torvane::codec {

// An allocator whose resize leaves new elements as they are instead of zeroing them: for
// buffers that are written at once after they grow (inflated output).
template <class T>
class DefaultInitAllocator : public std::allocator<T> {
public:
    template <class U>
    struct rebind {
        using other = DefaultInitAllocator<U>;
    };
    using std::allocator<T>::allocator;
    template <class U>
    void construct(U* at) noexcept
    {
        ::new (static_cast<void*>(at)) U;
    }
    template <class U, class... Args>
    void construct(U* at, Args&&... args)
    {
        ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
    }
};

// Bytes that grow without being zeroed first.
using RawBytes = std::vector<std::uint8_t, DefaultInitAllocator<std::uint8_t>>;

}  // namespace torvane::codec
