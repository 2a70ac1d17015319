#include "platform/js/Callable.hpp"

namespace torvane::js {

Callable Callable::member(const Value& object, std::string_view name)
{
    Value fn = object.get(name);
    if (!fn.isFunction()) return {};
    return Callable(std::move(fn), object);
}

}  // namespace torvane::js
