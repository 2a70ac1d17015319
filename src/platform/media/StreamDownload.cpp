/*
 * Fills a `StreamBuffer` on a background thread, by a libcurl transfer or by reading a file in
 * chunks. Either path announces the size when it is known, appends the bytes as they come and
 * finishes the buffer, so readers learn of the end through the buffer alone. The `stop_` flag is
 * polled by the curl callbacks and the file loop, which lets the destructor join without waiting
 * for the whole source.
 */
#include "platform/media/StreamDownload.hpp"

#include <curl/curl.h>
#include <spdlog/spdlog.h>

#include <fstream>
#include <vector>

namespace torvane::media {

namespace {

struct Transfer {
    StreamBuffer* buffer;
    std::atomic<bool>* stop;
    CURL* curl;
    // Set at the first body bytes, whether or not a length was found, so the question is asked
    // once.
    bool sizeKnown = false;
};

// Returning fewer bytes than were handed over makes curl abort the transfer with a write error;
// that is how a stop or an error status ends it.
size_t onBody(char* data, size_t size, size_t count, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    if (*t->stop) return 0;
    long status = 0;
    curl_easy_getinfo(t->curl, CURLINFO_RESPONSE_CODE, &status);
    if (status >= 400) return 0;  // an error page is no video
    if (!t->sizeKnown) {
        t->sizeKnown = true;
        curl_off_t length = -1;
        if (curl_easy_getinfo(t->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK && length >= 0)
            t->buffer->setExpectedSize(length);
    }
    t->buffer->append({reinterpret_cast<const std::uint8_t*>(data), size * count});
    return size * count;
}

// Curl calls this even while no bytes arrive, so a stalled transfer also notices the stop; a
// non-zero result aborts it.
int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return *static_cast<Transfer*>(user)->stop ? 1 : 0;
}

}  // namespace

StreamDownload::StreamDownload(std::string address, std::shared_ptr<StreamBuffer> buffer)
    : address_(std::move(address)), buffer_(std::move(buffer))
{
    // A file is read straight through; only the network makes a reader wait.
    buffer_->setWriterBusy(!isWebAddress(address_));
    // Started in the body, when the members that `run` uses are already constructed.
    thread_ = std::thread([this] { run(); });
}

StreamDownload::~StreamDownload()
{
    // The flag goes first so the thread leaves its loop, then the close frees blocked readers, and
    // the join comes last because the thread still uses this object.
    stop_ = true;
    buffer_->close();
    thread_.join();
}

bool StreamDownload::isWebAddress(const std::string& address)
{
    return address.rfind("http://", 0) == 0 || address.rfind("https://", 0) == 0;
}

void StreamDownload::run()
{
    if (isWebAddress(address_)) {
        runHttp();
    } else {
        runFile();
    }
}

void StreamDownload::runHttp()
{
    CURL* curl = curl_easy_init();
    if (!curl) {
        buffer_->finish(StreamBuffer::End::Failed);
        return;
    }
    Transfer t{buffer_.get(), &stop_, curl};
    curl_easy_setopt(curl, CURLOPT_URL, address_.c_str());
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirects are held to the same two protocols, so a server cannot lead the transfer to a
    // local file.
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    // Keeps curl from using signals for its timeouts, which is needed when transfers run on
    // threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 30L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
    // Curl calls the progress function only with this switched off.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &t);
    const CURLcode result = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(curl);
    // The status is tested again here because an error reply without a body never reaches
    // `onBody`.
    if (result == CURLE_OK && status < 400) {
        buffer_->finish(StreamBuffer::End::Complete);
    } else {
        if (!stop_) spdlog::debug("video download {}: {} (HTTP {})", address_, curl_easy_strerror(result), status);
        buffer_->finish(StreamBuffer::End::Failed);
    }
}

void StreamDownload::runFile()
{
    std::ifstream in(address_, std::ios::binary);
    if (!in) {
        spdlog::debug("video file {} cannot be opened", address_);
        buffer_->finish(StreamBuffer::End::Failed);
        return;
    }
    in.seekg(0, std::ios::end);
    buffer_->setExpectedSize(static_cast<std::int64_t>(in.tellg()));
    in.seekg(0);
    std::vector<std::uint8_t> chunk(256 * 1024);
    while (!stop_ && in) {
        in.read(reinterpret_cast<char*>(chunk.data()), static_cast<std::streamsize>(chunk.size()));
        // The last read usually falls short and sets the stream's fail state, yet its bytes count:
        // 600 KiB arrives as 256, 256 and 88.
        const auto n = static_cast<std::size_t>(in.gcount());
        if (n == 0) break;
        buffer_->append({chunk.data(), n});
    }
    // Running into the end of the file sets eof and fail but not bad, so it counts as complete.
    buffer_->finish(in.bad() ? StreamBuffer::End::Failed : StreamBuffer::End::Complete);
}

}  // namespace torvane::media
