#include "platform/net/RtmpUrl.hpp"

#include <algorithm>
#include <cctype>

namespace torvane::net {

std::optional<RtmpUrl> RtmpUrl::parse(const std::string& uri)
{
    constexpr std::string_view scheme = "rtmp://";
    if (uri.size() <= scheme.size()) return std::nullopt;
    for (std::size_t i = 0; i < scheme.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(uri[i])) != scheme[i]) return std::nullopt;
    // The explicit length 5 puts the NUL into the search set; built from the bare literal, the
    // string would end at it and match nothing.
    if (uri.find_first_of(std::string("\0 \t\r\n", 5)) != std::string::npos) return std::nullopt;

    RtmpUrl url;
    url.tcUrl = uri;
    std::size_t pos = scheme.size();
    const std::size_t slash = uri.find('/', pos);
    if (slash == std::string::npos) return std::nullopt;
    std::string authority = uri.substr(pos, slash - pos);
    std::string port;
    if (!authority.empty() && authority.front() == '[') {
        const std::size_t close = authority.find(']');
        if (close == std::string::npos) return std::nullopt;
        url.host = authority.substr(1, close - 1);
        if (close + 1 < authority.size()) {
            if (authority[close + 1] != ':') return std::nullopt;
            port = authority.substr(close + 2);
        }
    } else {
        const std::size_t colon = authority.find(':');
        url.host = authority.substr(0, colon);
        if (colon != std::string::npos) port = authority.substr(colon + 1);
    }
    if (url.host.empty()) return std::nullopt;
    if (authority.find(':') != std::string::npos && port.empty()) return std::nullopt;
    if (!port.empty()) {
        // At most five digits keep std::stoi within int; 99999 gets past this test and falls to
        // the range check below.
        if (port.size() > 5 || !std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return std::nullopt;
        const int value = std::stoi(port);
        if (value < 1 || value > 65535) return std::nullopt;
        url.port = static_cast<std::uint16_t>(value);
    }
    // Trailing slashes are dropped, so an address with nothing but slashes after the host ends
    // with an empty application and is refused.
    url.app = uri.substr(slash + 1);
    while (!url.app.empty() && url.app.back() == '/') url.app.pop_back();
    if (url.app.empty()) return std::nullopt;
    return url;
}

}  // namespace torvane::net
