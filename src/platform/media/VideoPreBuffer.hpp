#pragma once

#include <map>
#include <memory>
#include <string>

#include "platform/media/StreamBuffer.hpp"
#include "platform/media/StreamDownload.hpp"

namespace torvane::media {

// Downloads of stream addresses started ahead of their play, one per address and kept for the
// life of the owner, so that a stream played later starts from the bytes already there.
class VideoPreBuffer {
public:
    // Starts the download of `location` (http(s) or a local file) unless one exists; answers
    // the buffer it fills.
    std::shared_ptr<StreamBuffer> PreBuffer(const std::string& location);
    bool has(const std::string& location) const { return entries_.count(location) != 0; }
    std::size_t size() const { return entries_.size(); }

private:
    struct Entry {
        std::shared_ptr<StreamBuffer> buffer;
        std::unique_ptr<StreamDownload> download;
    };
    std::map<std::string, Entry> entries_;
};

}  // namespace torvane::media
