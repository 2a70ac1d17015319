#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace torvane::net {

// "rtmp://" host [":" port] "/" application [ "/" instance ].
struct RtmpUrl {
    static constexpr std::uint16_t kDefaultPort = 1935;

    std::string host;
    std::uint16_t port = kDefaultPort;
    std::string app;    // application and instance, as the connect command names them
    std::string tcUrl;  // the address as given

    // Nothing for another scheme, an empty host or application, or a bad port.
    static std::optional<RtmpUrl> parse(const std::string& uri);
};

}  // namespace torvane::net
