/*
 * Loads addresses for the caller and answers through callbacks on the scheduler's loop. load()
 * registers a request, then treats an address without a scheme as a file under fileRoot_, passes
 * http and https to a shared curl multi handle, and refuses other schemes. File answers and early
 * failures go through finishLater(); running transfers are driven by pump(), a timer that rearms
 * itself while any remain. Both routes end in finish(), which removes the request before calling
 * back. Timer callbacks check a liveness watch, so they do nothing once the loader is gone.
 */
#include "platform/net/UrlLoader.hpp"

#include <curl/curl.h>
#include <spdlog/spdlog.h>

#include <mutex>

#include "platform/app/GameFile.hpp"

namespace torvane::net {

namespace {

// curl's global setup has to precede other curl calls; the static flag lets all loaders share a
// single call.
void initCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::string lowerScheme(const std::string& url)
{
    const auto colon = url.find("://");
    if (colon == std::string::npos) {
        return {};
    }
    std::string scheme = url.substr(0, colon);
    for (char& c : scheme) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return scheme;
}

UrlResult failure(UrlStatus status, const std::string& url, std::string text)
{
    UrlResult result;
    result.status = status;
    result.url = url;
    result.errorText = std::move(text);
    return result;
}

}  // namespace

// Held through a unique_ptr so that its address stays fixed while requests_ changes; curl keeps a
// raw pointer to it for the body writes.
struct UrlLoader::Request {
    std::string url;
    Callback done;
    CURL* easy = nullptr;
    std::vector<std::uint8_t> body;
    bool overflow = false;
    std::uint64_t postedTimer = 0;  // a file answer waiting for its turn on the loop
};

UrlLoader::UrlLoader(Scheduler& scheduler, std::filesystem::path fileRoot)
    : scheduler_(scheduler), fileRoot_(std::move(fileRoot))
{}

// Ends the liveness first, so that a timer callback arriving later returns at once. Each easy
// handle leaves the multi handle before its own cleanup, and the multi handle goes last, the order
// curl asks for. Callbacks of unfinished requests are dropped without being called.
UrlLoader::~UrlLoader()
{
    life_.end();
    if (pumpTimer_ != 0) {
        scheduler_.cancelTimeout(pumpTimer_);
    }
    for (auto& [id, request] : requests_) {
        if (request->postedTimer != 0) {
            scheduler_.cancelTimeout(request->postedTimer);
        }
        if (request->easy) {
            curl_multi_remove_handle(static_cast<CURLM*>(multi_), request->easy);
            curl_easy_cleanup(request->easy);
        }
    }
    requests_.clear();
    if (multi_) {
        curl_multi_cleanup(static_cast<CURLM*>(multi_));
    }
}

// Judges the text alone and does not look at the disk. Any ".." component is refused, even in
// a/../b, which would stay inside the folder, while a name such as a..b passes. The result is
// normalised: a/./b becomes a/b.
std::optional<std::filesystem::path> UrlLoader::safeRelativePath(const std::string& address)
{
    if (address.empty() || address.find('\0') != std::string::npos || address.find('\\') != std::string::npos) {
        return std::nullopt;
    }
    std::filesystem::path path(address);
    if (path.is_absolute() || path.has_root_name() || address.front() == '/') {
        return std::nullopt;
    }
    for (const auto& part : path) {
        if (part == "..") {
            return std::nullopt;
        }
    }
    return path.lexically_normal();
}

// The callback does not run inside this call, even for a refused address or a file already read,
// so the caller has the id before the answer comes.
RequestId UrlLoader::load(const std::string& url, Callback done)
{
    const RequestId id = nextId_++;
    auto request = std::make_unique<Request>();
    request->url = url;
    request->done = std::move(done);
    // Registered before any start, because startHttp() and finishLater() look the request up by id
    // with at(), which throws for an unknown one.
    requests_.emplace(id, std::move(request));

    const std::string scheme = lowerScheme(url);
    if (scheme.empty()) {
        startFile(id, url);
    } else if (scheme == "http" || scheme == "https") {
        startHttp(id, url);
    } else {
        finishLater(id, failure(UrlStatus::SecurityError, url, "Security error: scheme not allowed: " + url));
    }
    return id;
}

// Drops the request and its callback without calling it. An id that is unknown, finished or
// already cancelled does nothing.
void UrlLoader::cancel(RequestId id)
{
    auto it = requests_.find(id);
    if (it == requests_.end()) {
        return;
    }
    Request& request = *it->second;
    if (request.postedTimer != 0) {
        scheduler_.cancelTimeout(request.postedTimer);
    }
    if (request.easy) {
        curl_multi_remove_handle(static_cast<CURLM*>(multi_), request.easy);
        curl_easy_cleanup(request.easy);
    }
    requests_.erase(it);
}

void UrlLoader::loadPolicyFile(const std::string& url) { spdlog::debug("policy file answered as done: {}", url); }

// Reads the whole file during this call, so a large one holds up the loop; only the answer is
// deferred. The size limit is handed to the reader.
void UrlLoader::startFile(RequestId id, const std::string& url)
{
    const auto relative = safeRelativePath(url);
    if (!relative) {
        finishLater(id,
                    failure(UrlStatus::SecurityError, url, "Security error: address leaves the asset folder: " + url));
        return;
    }
    UrlResult result;
    result.url = url;
    try {
        result.bytes = app::GameFile::read(fileRoot_, *relative, maxFileBytes_);
    } catch (const app::GameFileError& error) {
        const std::string text = std::string("Error #2032: Stream Error. ") + error.what() + ". URL: " + url;
        finishLater(id, failure(UrlStatus::IoError, url, text));
        return;
    }
    finishLater(id, std::move(result));
}

void UrlLoader::startHttp(RequestId id, const std::string& url)
{
    initCurlOnce();
    if (!multi_) {
        multi_ = curl_multi_init();
    }
    CURL* easy = curl_easy_init();
    // Either handle may be missing; the easy handle is not yet stored in the request, so it has to
    // be freed here.
    if (!multi_ || !easy) {
        if (easy) {
            curl_easy_cleanup(easy);
        }
        finishLater(id, failure(UrlStatus::IoError, url, "Error #2032: Stream Error. URL: " + url));
        return;
    }
    Request& request = *requests_.at(id);
    request.easy = easy;
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    // Keeps curl from using signals, which would affect the whole process.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    // A sixth redirect ends the transfer with an error, which pump() reports as an IoError.
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 5L);
    // A redirect must not turn a web address into a file or another protocol.
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
    // Carries the request id in the handle, so pump() can find the request for a finished
    // transfer.
    curl_easy_setopt(easy, CURLOPT_PRIVATE, reinterpret_cast<void*>(static_cast<std::uintptr_t>(id)));
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &request);
    // The plus sign turns the lambda into a plain function pointer, which a variadic call needs.
    // Returning fewer bytes than were offered makes curl fail the transfer; the overflow flag
    // records why. The limit is tested before appending, so the body does not grow past
    // kMaxBodyBytes.
    curl_easy_setopt(
        easy, CURLOPT_WRITEFUNCTION, +[](char* data, size_t size, size_t count, void* user) -> size_t {
            auto* r = static_cast<Request*>(user);
            const size_t n = size * count;
            if (r->body.size() + n > kMaxBodyBytes) {
                r->overflow = true;
                return 0;  // aborts the transfer
            }
            r->body.insert(r->body.end(), data, data + n);
            return n;
        });
    if (curl_multi_add_handle(static_cast<CURLM*>(multi_), easy) != CURLM_OK) {
        curl_easy_cleanup(easy);
        // Cleared so that finish(), cancel() and the destructor do not free the handle again.
        request.easy = nullptr;
        finishLater(id, failure(UrlStatus::IoError, url, "Error #2032: Stream Error. URL: " + url));
        return;
    }
    armPump();
}

// Posts the result on a zero-delay timer. The id must still be registered; the timer's id is kept
// in the request so that cancel() and the destructor can stop it.
void UrlLoader::finishLater(RequestId id, UrlResult result)
{
    Request& request = *requests_.at(id);
    const app::Liveness::Watch alive = life_.watch();
    request.postedTimer = scheduler_.setTimeout(0, [this, alive, id, result = std::move(result)]() mutable {
        if (alive.expired()) {
            return;
        }
        auto it = requests_.find(id);
        if (it != requests_.end()) {
            it->second->postedTimer = 0;
        }
        finish(id, std::move(result));
    });
}

// Moves the callback out and erases the request before calling, so the callback may start or
// cancel loads without disturbing an entry still in use. A request cancelled in the meantime is
// not found, and its result is dropped.
void UrlLoader::finish(RequestId id, UrlResult result)
{
    auto it = requests_.find(id);
    if (it == requests_.end()) {
        return;
    }
    Callback done = std::move(it->second->done);
    if (it->second->easy) {
        curl_multi_remove_handle(static_cast<CURLM*>(multi_), it->second->easy);
        curl_easy_cleanup(it->second->easy);
    }
    requests_.erase(it);
    if (result.status != UrlStatus::Complete) {
        spdlog::debug("load failed: {}", result.errorText);
    }
    if (done) {
        done(result);
    }
}

// One timer serves all transfers: a nonzero pumpTimer_ means a round is already due, so a second
// load adds no timer.
void UrlLoader::armPump()
{
    if (pumpTimer_ != 0) {
        return;
    }
    const app::Liveness::Watch alive = life_.watch();
    pumpTimer_ = scheduler_.setTimeout(kPumpIntervalMs, [this, alive] {
        if (alive.expired()) {
            return;
        }
        // Cleared before pump() runs; otherwise armPump() would take the spent timer for a pending
        // one and the transfers would stall.
        pumpTimer_ = 0;
        pump();
    });
}

void UrlLoader::pump()
{
    auto* multi = static_cast<CURLM*>(multi_);
    int running = 0;
    // Moves every transfer as far as it can go without waiting, then returns.
    curl_multi_perform(multi, &running);

    // Collected first: a callback may start or cancel requests, which touches the multi handle.
    std::vector<std::pair<RequestId, UrlResult>> finished;
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
        if (msg->msg != CURLMSG_DONE) {
            continue;
        }
        void* priv = nullptr;
        curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &priv);
        const auto id = static_cast<RequestId>(reinterpret_cast<std::uintptr_t>(priv));
        auto it = requests_.find(id);
        if (it == requests_.end()) {
            continue;
        }
        Request& request = *it->second;
        long status = 0;
        curl_easy_getinfo(msg->easy_handle, CURLINFO_RESPONSE_CODE, &status);
        const CURLcode code = msg->data.result;
        // An HTTP error is still a completed transfer for curl, so the status decides: 204
        // succeeds, while 404 becomes an IoError naming the status.
        if (code == CURLE_OK && status >= 200 && status < 300) {
            UrlResult result;
            result.url = request.url;
            result.bytes = std::move(request.body);
            finished.emplace_back(id, std::move(result));
        } else if (code == CURLE_OK) {
            finished.emplace_back(
                id, failure(UrlStatus::IoError, request.url,
                            "Error #2032: Stream Error. HTTP " + std::to_string(status) + ". URL: " + request.url));
        } else if (code == CURLE_UNSUPPORTED_PROTOCOL) {
            finished.emplace_back(
                id, failure(UrlStatus::SecurityError, request.url,
                            "Security error: " + std::string(curl_easy_strerror(code)) + ". URL: " + request.url));
        } else {
            // Curl sees an oversized body merely as a failed write, so the flag supplies the real
            // reason.
            const std::string why = request.overflow ? "body too large" : curl_easy_strerror(code);
            finished.emplace_back(id, failure(UrlStatus::IoError, request.url,
                                              "Error #2032: Stream Error. " + why + ". URL: " + request.url));
        }
    }
    for (auto& [id, result] : finished) {
        // A callback may cancel a request later in this list; finish() then finds no entry and
        // skips it.
        finish(id, std::move(result));
    }
    bool httpInFlight = false;
    // Waiting file answers have no easy handle and do not count, so the timer stops once the last
    // transfer ends.
    for (const auto& [id, request] : requests_) {
        httpInFlight = httpInFlight || request->easy != nullptr;
    }
    if (httpInFlight) {
        armPump();
    }
}

}  // namespace torvane::net
