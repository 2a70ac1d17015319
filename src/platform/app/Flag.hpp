#pragma once

namespace torvane::app {

// Flags are `enum class Name { No, Yes }`, so that a call reads `Repeating::Yes` instead of a
// bare `true`. Where a boolean comes in (a script argument), it turns into the flag once.
template <class Flag>
constexpr Flag toFlag(bool yes)
{
    return yes ? Flag::Yes : Flag::No;
}

}  // namespace torvane::app
