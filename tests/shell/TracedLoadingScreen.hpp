#pragma once

#include "shell/LoadingScreen.hpp"

namespace torvane {

// The loading screen's rules without drawing, for driving the shell in tests.
class TracedLoadingScreen final : public LoadingScreen {
public:
    static constexpr double minPercent = 0.05;

    void Show(double backgroundAlpha, double percent) override;
    void Hide() override;
    bool visible() const override { return visible_; }
    double percent() const override { return percent_; }
    void setPercent(double percent) override;
    double backgroundAlpha() const { return backgroundAlpha_; }

private:
    bool visible_ = false;
    double percent_ = minPercent;
    double backgroundAlpha_ = 1.0;
};

}  // namespace torvane
