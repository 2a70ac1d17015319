#pragma once

#include "shell/LoadingScreen.hpp"

namespace torvane {

class SimplePlayerLoading;

// The overlay's loading screen as the shell and the block runner drive it.
class PlayerLoadingScreen final : public LoadingScreen {
public:
    explicit PlayerLoadingScreen(SimplePlayerLoading& screen) : screen_(screen) {}

    void Show(double backgroundAlpha, double percent) override;
    void Hide() override;
    bool visible() const override;
    double percent() const override;
    void setPercent(double percent) override;

private:
    SimplePlayerLoading& screen_;
};

}  // namespace torvane
