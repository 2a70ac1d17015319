#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The ECMAScript conversions, for C++ code that must read and write numbers exactly as scripts
// do (a text that "reads as a number", a number written in its shortest form), heap or not.
namespace torvane::js {

// StringToNumber: surrounding white space and line terminators are skipped, "" is 0, "0x1A" is
// 26 (also "0o" and "0b"), "Infinity" with an optional sign; anything else is NaN ("1,5").
double toNumber(std::string_view text);

// Number::toString: the shortest digits that read back as the same number ("0.1", "1e+21",
// "1.5e-7", "NaN", "-Infinity"; -0 is "0").
std::string numberToString(double value);

bool toBoolean(double value);  // false for 0, -0 and NaN

// The modular definitions: truncate, then wrap modulo 2^32; NaN and infinities give 0.
std::int32_t toInt32(double value);
std::uint32_t toUint32(double value);

}  // namespace torvane::js
