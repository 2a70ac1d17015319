#pragma once

#include <functional>
#include <memory>
#include <string>

#include "overlay/AppDialog.hpp"

namespace torvane {

// Builds and opens the shell's alerts: a dialog whose content is one scrolling text.
class AppAlert {
public:
    static constexpr double kMinimumSize = 300;

    // Width and height are raised to at least 300; the text area is 10 narrower and 205 lower.
    static std::shared_ptr<AppDialog> show(const std::string& title, const std::string& text, double width = 700,
                                           double height = 400, std::function<void()> onOk = {},
                                           std::function<void()> onCancel = {}, TorvaneEngine* engine = nullptr);
};

}  // namespace torvane
