#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "platform/js/Value.hpp"

namespace torvane::js {

// The receiver and arguments of a call from script into C++. Reading past the last argument
// gives undefined, as a script function would see it.
class CallArgs {
public:
    CallArgs(Heap& heap, Value self, std::vector<Value> args)
        : heap_(&heap), self_(std::move(self)), args_(std::move(args))
    {}

    Heap& heap() const { return *heap_; }
    const Value& thisValue() const { return self_; }
    std::size_t size() const { return args_.size(); }
    const Value& operator[](std::size_t i) const { return i < args_.size() ? args_[i] : undefined_; }
    std::span<const Value> all() const { return args_; }

private:
    Heap* heap_;
    Value self_;
    std::vector<Value> args_;
    Value undefined_;
};

}  // namespace torvane::js
