/*
 * Hands the bytes of one source from the thread that fetches them to the threads that read them,
 * through one vector under one mutex. The writer appends until the end state leaves `Open`. A read
 * sleeps on the condition variable until its offset is covered, the source ends, the buffer closes
 * or its cancel flag is set. State that a sleeping reader tests is changed under the lock, and the
 * wake-up follows after the lock is released.
 */
#include "platform/media/StreamBuffer.hpp"

#include <algorithm>
#include <cstring>

namespace torvane::media {

void StreamBuffer::append(std::span<const std::uint8_t> bytes)
{
    {
        std::lock_guard lock(mutex_);
        if (end_ != End::Open || closed_) return;
        // An overflow drops the whole new chunk and fails the source, while the bytes already kept
        // stay readable.
        if (bytes_.size() + bytes.size() > kMaxBytes) {
            end_ = End::Failed;
        } else {
            bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
        }
        starving_ = false;  // the reader wakes for these
    }
    arrived_.notify_all();
}

void StreamBuffer::setExpectedSize(std::int64_t size)
{
    {
        std::lock_guard lock(mutex_);
        expected_ = size;
    }
    arrived_.notify_all();
}

void StreamBuffer::finish(End end)
{
    {
        std::lock_guard lock(mutex_);
        // The first end wins: a `Complete` that follows an overflow leaves `Failed` in place.
        if (end_ == End::Open) end_ = end;
        writerBusy_ = false;
        starving_ = false;
    }
    arrived_.notify_all();
}

void StreamBuffer::close()
{
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
        starving_ = false;
    }
    arrived_.notify_all();
}

void StreamBuffer::wakeReaders()
{
    {
        // The cancel flag changes outside this mutex. Passing through the lock means a reader has
        // either not tested the flag yet or is already asleep, so the notification cannot fall
        // between its test and its sleep.
        std::lock_guard lock(mutex_);
    }
    arrived_.notify_all();
}

int StreamBuffer::read(std::int64_t offset, std::span<std::uint8_t> out, const std::atomic<bool>* cancel)
{
    std::function<void()> notify;
    std::unique_lock lock(mutex_);
    auto ready = [&] {
        return closed_ || (cancel && *cancel) || end_ != End::Open || offset < static_cast<std::int64_t>(bytes_.size());
    };
    if (!ready()) {
        starving_ = true;
        // Copied under the lock and called without it, so the callback may take other locks or ask
        // this buffer for its state.
        notify = onStarving_;
        lock.unlock();
        if (notify) notify();
        lock.lock();
        arrived_.wait(lock, ready);
        starving_ = false;
    }
    if (closed_ || (cancel && *cancel) || offset < 0) return -1;
    // Bytes that came before a failure are still served; past them a failed source gives -1 and a
    // complete one 0.
    if (offset >= static_cast<std::int64_t>(bytes_.size())) return end_ == End::Complete ? 0 : -1;
    // With 100 bytes held, offset 90 and room for 64, this returns 10: a short read does not mean
    // the end.
    const std::size_t n = std::min(out.size(), bytes_.size() - static_cast<std::size_t>(offset));
    std::memcpy(out.data(), bytes_.data() + offset, n);
    return static_cast<int>(n);
}

std::int64_t StreamBuffer::size() const
{
    std::lock_guard lock(mutex_);
    if (end_ == End::Complete) return static_cast<std::int64_t>(bytes_.size());
    return expected_;
}

std::int64_t StreamBuffer::waitForSize(const std::atomic<bool>* cancel)
{
    std::unique_lock lock(mutex_);
    // An announced size is enough to return while bytes are still arriving; once complete, the
    // real byte count replaces it.
    arrived_.wait(lock, [&] { return closed_ || (cancel && *cancel) || end_ != End::Open || expected_ >= 0; });
    if (closed_ || (cancel && *cancel) || end_ == End::Failed) return -1;
    return end_ == End::Complete ? static_cast<std::int64_t>(bytes_.size()) : expected_;
}

std::size_t StreamBuffer::available() const
{
    std::lock_guard lock(mutex_);
    return bytes_.size();
}

StreamBuffer::End StreamBuffer::end() const
{
    std::lock_guard lock(mutex_);
    return end_;
}

bool StreamBuffer::closed() const
{
    std::lock_guard lock(mutex_);
    return closed_;
}

bool StreamBuffer::starving() const
{
    std::lock_guard lock(mutex_);
    return starving_ && !writerBusy_;
}

void StreamBuffer::setWriterBusy(bool busy)
{
    std::lock_guard lock(mutex_);
    writerBusy_ = busy && end_ == End::Open;
}

void StreamBuffer::setOnStarving(std::function<void()> fn)
{
    std::lock_guard lock(mutex_);
    onStarving_ = std::move(fn);
}

}  // namespace torvane::media
