#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace torvane::app {

// Threads for work that would stall the frame loop (decoding pictures, parsing models). A job
// touches only what it was given; its result goes back to the loop as a posted task. Jobs start
// in the order they were submitted.
class Workers {
public:
    explicit Workers(std::size_t threads = 2);
    // Lets the jobs in progress finish; those still waiting are dropped.
    ~Workers();
    Workers(const Workers&) = delete;
    Workers& operator=(const Workers&) = delete;

    void submit(std::function<void()> job);
    // While held, submitted jobs wait (tests keep a load in flight this way for as many frames
    // as they like); releasing lets them run.
    void hold(bool on);
    // While held, lets the next `count` waiting jobs start, in order.
    void release(std::size_t count);
    // Jobs submitted and not yet finished.
    std::size_t unfinished() const;

private:
    void work();

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    std::size_t running_ = 0;
    bool held_ = false;
    std::size_t released_ = 0;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace torvane::app
