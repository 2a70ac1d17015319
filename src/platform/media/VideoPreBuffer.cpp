/*
 * Keeps a map from address to a running or finished download and its buffer, so that a repeated
 * request gets the same buffer without a second transfer.
 */
#include "platform/media/VideoPreBuffer.hpp"

namespace torvane::media {

std::shared_ptr<StreamBuffer> VideoPreBuffer::PreBuffer(const std::string& location)
{
    auto it = entries_.find(location);
    if (it != entries_.end()) return it->second.buffer;
    Entry entry;
    entry.buffer = std::make_shared<StreamBuffer>();
    entry.download = std::make_unique<StreamDownload>(location, entry.buffer);
    // Taken before the move below empties `entry`.
    auto buffer = entry.buffer;
    entries_.emplace(location, std::move(entry));
    return buffer;
}

}  // namespace torvane::media
