#pragma once

namespace torvane {

// The player's loading screen as the shell drives it: the bar's `percent` stays within
// 0.05..1 and only rises, except that `Show` on a hidden screen sets the given value.
class LoadingScreen {
public:
    virtual ~LoadingScreen() = default;
    virtual void Show(double backgroundAlpha, double percent) = 0;
    virtual void Hide() = 0;
    virtual bool visible() const = 0;
    virtual double percent() const = 0;
    virtual void setPercent(double percent) = 0;
};

}  // namespace torvane
