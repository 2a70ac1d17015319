#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <vector>

namespace torvane::media {

// The bytes of one progressive download as they arrive: one writer appends, readers read at
// any offset and block for what has not come yet. Everything stays in memory, so a seek back
// or a second stream of the same address never downloads again. Safe across threads.
class StreamBuffer {
public:
    // A download larger than this fails instead of exhausting memory.
    static constexpr std::size_t kMaxBytes = 512u * 1024 * 1024;

    enum class End { Open, Complete, Failed };

    // Writer side.
    void append(std::span<const std::uint8_t> bytes);
    // The size the source announced (Content-Length, file size), -1 when unknown.
    void setExpectedSize(std::int64_t size);
    void finish(End end);
    // A writer that is producing bytes without waiting on anyone (a local file) is busy: a
    // reader that waits for it is not starving.
    void setWriterBusy(bool busy);

    // Reader side: copies up to `out.size()` bytes at `offset`; blocks while they have not
    // arrived. 0 at the end of a complete source, -1 when it failed or was closed, or once
    // `cancel` is set and the readers are woken.
    int read(std::int64_t offset, std::span<std::uint8_t> out, const std::atomic<bool>* cancel = nullptr);
    void wakeReaders();
    // The total size: known once announced or complete, else -1.
    std::int64_t size() const;
    // Blocks until the whole size is known; -1 when the source failed or was closed.
    std::int64_t waitForSize(const std::atomic<bool>* cancel = nullptr);
    // Wakes a blocked reader for good; later reads fail.
    void close();

    std::size_t available() const;
    End end() const;
    bool closed() const;
    // True while the reader is blocked for bytes that have not arrived and the writer is not
    // busy bringing them.
    bool starving() const;
    // Called (without the lock held) each time the reader starts waiting.
    void setOnStarving(std::function<void()> fn);

private:
    mutable std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<std::uint8_t> bytes_;
    std::int64_t expected_ = -1;
    End end_ = End::Open;
    bool closed_ = false;
    bool starving_ = false;
    bool writerBusy_ = false;
    std::function<void()> onStarving_;
};

}  // namespace torvane::media
