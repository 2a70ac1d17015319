#pragma once

#include <functional>

#include "engine/Stage.hpp"

namespace torvane {

// A value moving linearly from one number to another over a time, on the application's own
// frames and clock: it goes on whether or not any overlay layer draws.
class Fade {
public:
    Fade(Stage& stage, double durationMs) : stage_(stage), durationMs_(durationMs) {}
    ~Fade() { stop(); }
    Fade(const Fade&) = delete;
    Fade& operator=(const Fade&) = delete;

    double duration() const { return durationMs_; }
    void setDuration(double ms) { durationMs_ = ms; }
    // `update` gets each new value; `end` follows the last one. A running fade is replaced.
    void play(double from, double to, std::function<void(double)> update, std::function<void()> end = {});
    // Stops where it is; `end` is not called.
    void stop();
    bool playing() const { return listener_ != 0; }
    double target() const { return to_; }

private:
    void step();

    Stage& stage_;
    double durationMs_;
    double from_ = 0, to_ = 0, startMs_ = 0;
    std::function<void(double)> update_;
    std::function<void()> end_;
    Stage::ListenerId listener_ = 0;
};

}  // namespace torvane
