#pragma once

namespace torvane::app {

// When the next frame is due at a fixed frame rate. Frames keep their cadence (each one is due
// one period after the previous due time, so rounding in the wait does not drift the rate), but
// after a stall of more than a period the pacer starts afresh instead of bursting catch-up frames.
class FramePacer {
public:
    static constexpr int kMinRate = 30;
    static constexpr int kMaxRate = 60;
    static constexpr int kDefaultRate = 60;

    explicit FramePacer(int frameRate = kDefaultRate);

    // Clamped to 30..60; the next frame keeps its due time.
    void setFrameRate(int frameRate);
    int frameRate() const { return rate_; }
    double periodMs() const { return 1000.0 / rate_; }

    // The first frame is due at once.
    bool due(double nowMs) const;
    // How long until the next frame is due; 0 when it is due now.
    double msUntilDue(double nowMs) const;
    // Call after a frame was shown at `nowMs`.
    void frameShown(double nowMs);

private:
    int rate_;
    bool started_ = false;
    double nextDueMs_ = 0.0;
};

}  // namespace torvane::app
