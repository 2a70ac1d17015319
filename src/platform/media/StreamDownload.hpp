#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "platform/media/StreamBuffer.hpp"

namespace torvane::media {

// Fills a stream buffer from an address on a thread of its own: http and https through
// libcurl, anything else as a local file path. A failed request, an HTTP error status or a
// missing file ends the buffer as failed. Destruction stops the transfer and joins.
class StreamDownload {
public:
    StreamDownload(std::string address, std::shared_ptr<StreamBuffer> buffer);
    ~StreamDownload();
    StreamDownload(const StreamDownload&) = delete;
    StreamDownload& operator=(const StreamDownload&) = delete;

    static bool isWebAddress(const std::string& address);

private:
    void run();
    void runHttp();
    void runFile();

    std::string address_;
    std::shared_ptr<StreamBuffer> buffer_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace torvane::media
