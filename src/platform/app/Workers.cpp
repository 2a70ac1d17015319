/*
 * Runs queued jobs on a fixed set of threads. submit appends to the queue and each thread loops in
 * work, taking the front job and running it outside the lock. The queue, the counters and the
 * flags are shared under mutex_.
 */
#include "platform/app/Workers.hpp"

#include <spdlog/spdlog.h>

#include <exception>

namespace torvane::app {

Workers::Workers(std::size_t threads)
{
    // With no thread at all, submitted jobs would never run.
    if (threads == 0) threads = 1;
    for (std::size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { work(); });
}

Workers::~Workers()
{
    {
        std::lock_guard lock(mutex_);
        // Set under the lock, so a thread about to sleep cannot miss the wake-up.
        stopping_ = true;
        jobs_.clear();
    }
    wake_.notify_all();
    for (std::thread& thread : threads_) thread.join();
}

void Workers::submit(std::function<void()> job)
{
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

void Workers::hold(bool on)
{
    {
        std::lock_guard lock(mutex_);
        held_ = on;
        // Permits left from an earlier hold do not carry over.
        released_ = 0;
    }
    wake_.notify_all();
}

void Workers::release(std::size_t count)
{
    {
        std::lock_guard lock(mutex_);
        released_ += count;
    }
    wake_.notify_all();
}

std::size_t Workers::unfinished() const
{
    std::lock_guard lock(mutex_);
    return jobs_.size() + running_;
}

void Workers::work()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || (!jobs_.empty() && (!held_ || released_ > 0)); });
        if (stopping_) return;
        // With three jobs held, release(2) lets two start and the third waits.
        if (held_) --released_;
        std::function<void()> job = std::move(jobs_.front());
        jobs_.pop_front();
        ++running_;
        lock.unlock();
        // An exception leaving a thread would end the process.
        try {
            job();
        } catch (const std::exception& error) {
            spdlog::error("background job failed: {}", error.what());
        } catch (...) {
            spdlog::error("background job failed");
        }
        job = nullptr;  // what it holds goes on this thread, before it counts as finished
        lock.lock();
        --running_;
    }
}

}  // namespace torvane::app
