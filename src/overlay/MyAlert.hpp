#pragma once

#include <memory>
#include <string>

#include "overlay/MyDialog.hpp"
#include "platform/ui/ScrollText.hpp"

namespace torvane {

// An engine dialog whose content is one scrolling text, 10 narrower than the dialog and 205
// lower; width and height are each at least 300.
class MyAlert : public MyDialog {
public:
    static constexpr double kMinimumSize = 300;

    MyAlert(const std::string& title, const std::string& text, double width = 700, double height = 400,
            TorvaneEngine* engine = nullptr);

    const js::ClassTable& classTable() const override { return table(); }
    static const js::ClassTable& table();

    const ui::ScrollText& textArea() const { return *area_; }

private:
    std::shared_ptr<ui::ScrollText> area_;
};

}  // namespace torvane
