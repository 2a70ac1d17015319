#pragma once

#include <span>
#include <string_view>

#include "platform/js/Value.hpp"

namespace torvane::js {

// A script function together with the receiver it is called on (an `event` member and its
// object, a hook), both kept alive. Two callables are the same when function and receiver are
// the same objects, so a listener added twice can be found and removed.
class Callable {
public:
    Callable() = default;
    explicit Callable(Value function, Value receiver = {})
        : function_(std::move(function)), receiver_(std::move(receiver))
    {}
    // `object[name]` called on `object`; empty when that member is not a function.
    static Callable member(const Value& object, std::string_view name);

    explicit operator bool() const { return function_.isFunction(); }
    const Value& function() const { return function_; }
    const Value& receiver() const { return receiver_; }

    // A protected call: a script error comes out as ScriptError.
    Value operator()(std::span<const Value> args = {}) const { return function_.callWith(receiver_, args); }

    bool operator==(const Callable& other) const
    {
        return function_.same(other.function_) && receiver_.same(other.receiver_);
    }

private:
    Value function_;
    Value receiver_;
};

}  // namespace torvane::js
