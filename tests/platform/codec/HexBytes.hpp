#pragma once

#include <cctype>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/codec/Bytes.hpp"

namespace torvane::codec::test {

// Bytes from hex pairs, with spaces free and 'text' in single quotes as its ASCII bytes:
// hex("06 09 'name'").
inline Bytes hex(std::string_view s)
{
    Bytes out;
    for (std::size_t i = 0; i < s.size();) {
        char c = s[i];
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
        } else if (c == '\'') {
            std::size_t end = s.find('\'', i + 1);
            if (end == std::string_view::npos) throw std::invalid_argument("unclosed quote");
            out.insert(out.end(), s.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                       s.begin() + static_cast<std::ptrdiff_t>(end));
            i = end + 1;
        } else {
            out.push_back(static_cast<std::uint8_t>(std::stoi(std::string(s.substr(i, 2)), nullptr, 16)));
            i += 2;
        }
    }
    return out;
}

}  // namespace torvane::codec::test
