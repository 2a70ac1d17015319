#include "platform/scene3d/PointerEvent.hpp"

#include <array>
#include <utility>

namespace torvane::scene3d {

namespace {

constexpr std::array<std::pair<PointerEventType, std::string_view>, 8> kNames{{
    {PointerEventType::Click, "click3d"},
    {PointerEventType::MouseDown, "mouseDown3d"},
    {PointerEventType::MouseUp, "mouseUp3d"},
    {PointerEventType::MouseMove, "mouseMove3d"},
    {PointerEventType::MouseOver, "mouseOver3d"},
    {PointerEventType::MouseOut, "mouseOut3d"},
    {PointerEventType::DoubleClick, "doubleClick3d"},
    {PointerEventType::MouseWheel, "mouseWheel3d"},
}};

}  // namespace

std::string_view pointerEventName(PointerEventType type)
{
    for (const auto& [t, name] : kNames)
        if (t == type) return name;
    return {};
}

std::optional<PointerEventType> pointerEventTypeNamed(std::string_view name)
{
    for (const auto& [t, n] : kNames)
        if (n == name) return t;
    return std::nullopt;
}

}  // namespace torvane::scene3d
