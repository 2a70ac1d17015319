#include "platform/js/Conversions.hpp"

#include <charconv>
#include <cmath>
#include <limits>

namespace torvane::js {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kTwo32 = 4294967296.0;

// Length of the UTF-8 white space or line terminator at the front of `s`, 0 when there is none.
std::size_t whiteSpaceAt(std::string_view s)
{
    const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    if (s.empty()) return 0;
    switch (b(0)) {
    case '\t':
    case '\n':
    case '\v':
    case '\f':
    case '\r':
    case ' ': return 1;
    default: break;
    }
    if (s.size() >= 2 && b(0) == 0xC2 && b(1) == 0xA0) return 2;  // U+00A0
    if (s.size() < 3) return 0;
    const unsigned code = ((b(0) & 0x0Fu) << 12) | ((b(1) & 0x3Fu) << 6) | (b(2) & 0x3Fu);
    if ((b(0) & 0xF0) != 0xE0 || (b(1) & 0xC0) != 0x80 || (b(2) & 0xC0) != 0x80) return 0;
    const bool space = code == 0x1680 || (code >= 0x2000 && code <= 0x200A) || code == 0x2028 || code == 0x2029 ||
                       code == 0x202F || code == 0x205F || code == 0x3000 || code == 0xFEFF;
    return space ? 3 : 0;
}

std::string_view trim(std::string_view s)
{
    while (std::size_t n = whiteSpaceAt(s)) s.remove_prefix(n);
    // Trailing white space: step back over one code point at a time.
    for (;;) {
        std::size_t n = 0;
        for (std::size_t len = 1; len <= 3 && len <= s.size(); ++len) {
            if (whiteSpaceAt(s.substr(s.size() - len)) == len) {
                n = len;
                break;
            }
        }
        if (n == 0) return s;
        s.remove_suffix(n);
    }
}

bool allDigits(std::string_view s, int radix)
{
    if (s.empty()) return false;
    for (char c : s) {
        int d = -1;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        if (d < 0 || d >= radix) return false;
    }
    return true;
}

double radixInteger(std::string_view digits, int radix)
{
    if (!allDigits(digits, radix)) return kNaN;
    if (radix == 16) {
        double v = 0;
        std::from_chars(digits.data(), digits.data() + digits.size(), v, std::chars_format::hex);
        return v;
    }
    // Octal and binary: exact while below 2^53, and rounded like the literal beyond.
    double v = 0;
    for (char c : digits) v = v * radix + (c - '0');
    return v;
}

// StrUnsignedDecimalLiteral without "Infinity": digits, an optional fraction, an optional
// exponent; at least one digit before the exponent.
bool isDecimalLiteral(std::string_view s)
{
    std::size_t i = 0, digits = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
    }
    if (digits == 0) return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        std::size_t expDigits = 0;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++expDigits;
        if (expDigits == 0) return false;
    }
    return i == s.size();
}

}  // namespace

double toNumber(std::string_view text)
{
    std::string_view s = trim(text);
    if (s.empty()) return 0;
    if (s.size() > 2 && s[0] == '0') {
        switch (s[1]) {
        case 'x':
        case 'X': return radixInteger(s.substr(2), 16);
        case 'o':
        case 'O': return radixInteger(s.substr(2), 8);
        case 'b':
        case 'B': return radixInteger(s.substr(2), 2);
        default: break;
        }
    }
    double sign = 1;
    if (s[0] == '+' || s[0] == '-') {
        sign = s[0] == '-' ? -1 : 1;
        s.remove_prefix(1);
    }
    if (s == "Infinity") return sign * std::numeric_limits<double>::infinity();
    if (!isDecimalLiteral(s)) return kNaN;
    double v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec == std::errc::result_out_of_range) {
        // from_chars leaves v alone on overflow and underflow; tell them apart by the exponent.
        const auto e = s.find_first_of("eE");
        const bool tiny = e != std::string_view::npos && s[e + 1] == '-';
        v = tiny ? 0.0 : std::numeric_limits<double>::infinity();
    }
    (void)end;
    return sign * v;
}

std::string numberToString(double value)
{
    if (std::isnan(value)) return "NaN";
    if (value == 0) return "0";
    if (std::isinf(value)) return value < 0 ? "-Infinity" : "Infinity";

    // Shortest round-trip digits in scientific form, "d.ddde+x".
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific);
    std::string_view sci(buf, static_cast<std::size_t>(res.ptr - buf));
    const std::size_t ePos = sci.find('e');
    std::string digits;
    for (char c : sci.substr(0, ePos))
        if (c != '.') digits += c;
    int exp10 = 0;
    std::from_chars(sci.data() + ePos + 1 + (sci[ePos + 1] == '+'), sci.data() + sci.size(), exp10);

    const int k = static_cast<int>(digits.size());
    const int n = exp10 + 1;  // the decimal point sits after n digits
    std::string out = value < 0 ? "-" : "";
    if (k <= n && n <= 21) {
        out += digits;
        out.append(static_cast<std::size_t>(n - k), '0');
    } else if (0 < n && n <= 21) {
        out += digits.substr(0, static_cast<std::size_t>(n));
        out += '.';
        out += digits.substr(static_cast<std::size_t>(n));
    } else if (-6 < n && n <= 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-n), '0');
        out += digits;
    } else {
        out += digits[0];
        if (k > 1) {
            out += '.';
            out += digits.substr(1);
        }
        out += 'e';
        out += n - 1 >= 0 ? '+' : '-';
        out += std::to_string(std::abs(n - 1));
    }
    return out;
}

bool toBoolean(double value) { return !(value == 0 || std::isnan(value)); }

std::uint32_t toUint32(double value)
{
    if (!std::isfinite(value)) return 0;
    double m = std::fmod(std::trunc(value), kTwo32);  // exact, in (-2^32, 2^32)
    if (m < 0) m += kTwo32;
    return static_cast<std::uint32_t>(m);
}

std::int32_t toInt32(double value)
{
    const std::uint32_t u = toUint32(value);
    return static_cast<std::int32_t>(u);  // two's complement wrap, defined since C++20
}

}  // namespace torvane::js
