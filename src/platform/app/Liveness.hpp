#pragma once

#include <memory>
#include <utility>

namespace torvane::app {

// The life of an object as its callbacks see it. Timers, loads and handlers that outlive the
// call which set them up hold a `Watch` and do nothing once it has expired. The owner ends its
// life when it is disposed and when it is destroyed, so a disposed object's callbacks never
// run; an object that starts over (a new connection, a new load) renews it, which expires every
// watch of the earlier run and hands out fresh ones.
class Liveness {
public:
    class Watch {
    public:
        // Expired from the start: watches nothing.
        Watch() = default;
        bool expired() const { return token_.expired(); }

    private:
        friend class Liveness;
        explicit Watch(std::weak_ptr<const int> token) : token_(std::move(token)) {}
        std::weak_ptr<const int> token_;
    };

    Liveness() : token_(std::make_shared<const int>(0)) {}
    ~Liveness() = default;  // dropping the token expires every watch
    // One object, one life: a copy would share it and a move would end it unnoticed.
    Liveness(const Liveness&) = delete;
    Liveness& operator=(const Liveness&) = delete;

    Watch watch() const { return Watch(token_); }
    bool ended() const { return !token_; }
    // Expires every watch; watches taken afterwards are expired too.
    void end() { token_.reset(); }
    // Ends this life and begins another: earlier watches expire, later ones live.
    void renew() { token_ = std::make_shared<const int>(0); }

private:
    std::shared_ptr<const int> token_;
};

}  // namespace torvane::app
