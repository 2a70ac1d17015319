#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/app/GameFile.hpp"
#include "platform/app/Liveness.hpp"

namespace torvane::net {

enum class UrlStatus { Complete, IoError, SecurityError };

struct UrlResult {
    UrlStatus status = UrlStatus::Complete;
    std::string url;
    std::vector<std::uint8_t> bytes;
    std::string errorText;  // empty on success
};

using RequestId = std::uint64_t;  // 0 is never a live request

// Loads an address as bytes without blocking the one thread: a relative address is a file below
// the folder beside the package, read from disk on the terms of app::GameFile; http and https
// go through libcurl's multi interface, pumped from a timer of the loop. Every answer arrives
// from the loop, never from inside `load`, so a caller can always finish its own set-up first.
class UrlLoader {
public:
    using Callback = std::function<void(const UrlResult&)>;

    // The loop's one-shot timers as the loader needs them; the engine's stage and the app's
    // event loop both provide them.
    class Scheduler {
    public:
        virtual ~Scheduler() = default;
        virtual std::uint64_t setTimeout(double delayMs, std::function<void()> fn) = 0;
        virtual void cancelTimeout(std::uint64_t id) = 0;
    };

    // Transfers poll their sockets this often while any is in flight.
    static constexpr double kPumpIntervalMs = 1.0;
    // A body larger than this ends in an input/output error instead of exhausting memory.
    static constexpr std::size_t kMaxBodyBytes = 256u * 1024 * 1024;

    UrlLoader(Scheduler& scheduler, std::filesystem::path fileRoot);
    ~UrlLoader();
    UrlLoader(const UrlLoader&) = delete;
    UrlLoader& operator=(const UrlLoader&) = delete;

    // Starts a load; `done` is called once, later, unless the request is cancelled first.
    RequestId load(const std::string& url, Callback done);
    // Unknown and finished ids are ignored; a cancelled request never calls back.
    void cancel(RequestId id);
    bool active(RequestId id) const { return requests_.count(id) != 0; }
    std::size_t activeCount() const { return requests_.size(); }

    // Cross-domain policy files are a browser's concern: the request is answered as done.
    void loadPolicyFile(const std::string& url);

    const std::filesystem::path& fileRoot() const { return fileRoot_; }
    void setFileRoot(std::filesystem::path root) { fileRoot_ = std::move(root); }
    // Files are read only when they are regular files inside the root, up to this size.
    std::uintmax_t maxFileBytes() const { return maxFileBytes_; }
    void setMaxFileBytes(std::uintmax_t bytes) { maxFileBytes_ = bytes; }

    // A relative file address inside the root, or empty when it would leave it (absolute paths,
    // ".." steps, backslashes, NUL).
    static std::optional<std::filesystem::path> safeRelativePath(const std::string& address);

private:
    struct Request;

    void startFile(RequestId id, const std::string& url);
    void startHttp(RequestId id, const std::string& url);
    void finishLater(RequestId id, UrlResult result);
    void finish(RequestId id, UrlResult result);
    void armPump();
    void pump();

    Scheduler& scheduler_;
    std::filesystem::path fileRoot_;
    std::uintmax_t maxFileBytes_ = app::GameFile::kDefaultMaxBytes;
    void* multi_ = nullptr;  // CURLM, made on the first http request
    RequestId nextId_ = 1;
    std::map<RequestId, std::unique_ptr<Request>> requests_;
    std::uint64_t pumpTimer_ = 0;
    // Liveness token for callbacks scheduled on the loop.
    app::Liveness life_;
};

}  // namespace torvane::net
