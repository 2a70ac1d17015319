#pragma once

#include <cstddef>
#include <memory>
#include <vector>

namespace torvane {

// The storage of one pool key: the free objects sit at indices 0 to `counter` - 1, taken ones
// leave their slot behind until a give-back overwrites it.
template <class T>
class PoolType {
public:
    explicit PoolType(std::size_t size = 0) : counter(size), data(size) {}

    std::size_t counter = 0;
    std::vector<std::shared_ptr<T>> data;
};

}  // namespace torvane
